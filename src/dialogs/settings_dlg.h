#pragma once

// "设置": the six settings the user may change. Opening reads the whole settings record afresh
// from the profile; OK writes it back whole; "恢复默认选项" puts six values of the record itself
// back to their defaults (the profile is written only at the next save of the settings).

#include <QDialog>

#include "store/app_settings.h"

class MessageBox;
class Profile;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CSettingsDlg : public QDialog {
  Q_OBJECT
 public:
  CSettingsDlg(AppSettings& settings, Profile& profile, MessageBox& messages,
               QWidget* parent = nullptr);

  // Reads the profile and shows the record (done by the first show when not called before).
  void OnInitDialog();
  void OnRestoreDefaults();
  void accept() override;

  int m_nInterval = 60;
  int m_nMaxItems = 500;
  int m_nSpeedIndex = 1;
  int m_nSpeed = 2;
  int m_bShowNotifier = 1;
  int m_nReadMode = 0;
  int m_bUpdateAll = 1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadFromRecord();

  AppSettings& m_settings;
  Profile& m_profile;
  MessageBox& m_messages;
  QComboBox* m_comboInterval;
  QLineEdit* m_editMaxItems;
  QCheckBox* m_checkUpdateAll;
  QComboBox* m_comboSpeed;
  QCheckBox* m_checkShowNotifier;
  QButtonGroup* m_readMode;
  bool m_bInitialised = false;
};
