#pragma once

// The search form under the channel tree: a keyword, a scope and an optional range of days. Its
// button checks the input, prepares the search values and asks for the search; each showing of
// the form clears both dates, while the keyword and the scope stay.

#include <ctime>
#include <functional>
#include <string>

#include <QWidget>

#include "search/search_engine.h"

class MessageBox;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class CSearchView : public QWidget {
  Q_OBJECT
 public:
  // Control numbers of the form.
  enum { kKeywordId = 1024, kScopeId = 1025, kStartId = 1026, kEndId = 1027, kSearchId = 1 };

  explicit CSearchView(MessageBox& messages, QWidget* parent = nullptr);

  // Tells the form whether a channel or group is selected in the tree (scope 0 needs one).
  void SetSelectionTest(std::function<bool()> hasSelection);

  // The button: reads the controls, checks them (a keyword or a date; a selection for scope 0,
  // each refusal a message box), swaps reversed dates, lower-cases the keyword and, when all is
  // well, emits searchRequested. The values stay in the members below.
  void OnSearch();
  SearchValues GetSearchValues() const;

  QLineEdit* KeywordBox() const { return m_pKeyword; }
  QComboBox* ScopeList() const { return m_pScope; }
  QCheckBox* StartCheck() const { return m_pStartCheck; }
  QCheckBox* EndCheck() const { return m_pEndCheck; }
  QDateEdit* StartDate() const { return m_dtpStart; }
  QDateEdit* EndDate() const { return m_dtpEnd; }
  QPushButton* SearchButton() const { return m_pSearch; }
  // The template's 128 x 141 dialog units in the form's font.
  QSize sizeHint() const override;

  std::string m_strKeyword;  // code page; trimmed, and lower-cased after a search
  int m_nScope = 0;          // 0 the tree's selection, 1 every channel
  std::time_t m_timeStart = 0;
  std::time_t m_timeEnd = 0;

 signals:
  // The values are prepared; the frame runs the search.
  void searchRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // A date picker with the box that leaves it without a date.
  QDateEdit* MakeDatePicker(QCheckBox*& check, int id);
  void PlaceControls();
  std::time_t DayOf(const QCheckBox* check, const QDateEdit* picker) const;

  MessageBox& m_messages;
  std::function<bool()> m_hasSelection;
  QLineEdit* m_pKeyword = nullptr;
  QComboBox* m_pScope = nullptr;
  QCheckBox* m_pStartCheck = nullptr;
  QCheckBox* m_pEndCheck = nullptr;
  QDateEdit* m_dtpStart = nullptr;
  QDateEdit* m_dtpEnd = nullptr;
  QPushButton* m_pSearch = nullptr;
  QWidget* m_labels[4] = {};
};
