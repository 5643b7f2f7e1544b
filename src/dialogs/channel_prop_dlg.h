#pragma once

// "频道属性": a channel's name, address, update interval, item limit, the encoding its feed
// is read in (for feeds that declare the wrong one) and the user and password of a feed behind
// one. The caller sets the members before showing it; after OK they hold the user's values
// (name not empty and not trimmed; the address as feed_address.h makes what was typed, an http(s)
// address without credentials (those typed into it go to the user and password); the limit from
// 10 to 1000, the interval one of the eight, and given the tree's records, an address no other
// channel has).

#include <string>

#include <QDialog>

#include "store/channel_entry.h"

class MessageBox;
class QComboBox;
class QLineEdit;

class CChannelPropDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CChannelPropDlg(MessageBox& messages, QWidget* parent = nullptr);

  // Shows the members in the controls (done by the first show when not called before).
  void OnInitDialog();
  void accept() override;

  std::string m_strName;
  std::string m_strAddress;
  int m_nMaxItems = 0;
  int m_nInterval = 60;
  std::string m_strEncoding;  // one of kEncodingChoices' values; empty: automatic
  std::string m_strUser;      // empty: none
  // A password typed (UTF-8); the field starts empty and an empty field changes nothing.
  std::string m_strPassword;
  bool m_bPasswordGiven = false;
  // The tree's records and the index of the channel shown, so that another channel's address
  // is refused (two channels of one address would share, and delete, one data file).
  const ChannelEntries* m_pEntries = nullptr;
  int m_nEntry = -1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // A live record other than the one shown that has `address`, or null.
  const ChannelEntry* OtherChannelOf(const std::string& address) const;

  MessageBox& m_messages;
  QLineEdit* m_editName;
  QLineEdit* m_editAddress;
  QComboBox* m_comboInterval;
  QLineEdit* m_editMaxItems;
  QComboBox* m_comboEncoding;
  QLineEdit* m_editUser;
  QLineEdit* m_editPassword;
  bool m_bInitialised = false;
};
