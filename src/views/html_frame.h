#pragma once

// A browser frame: toolbar 135 with the navigation buttons and the address box over a browser
// view (CHtmlViewEx). Two of them exist: the item pane below the item list (m_bStandalone 0,
// with accelerator table 131) and the separate browser window (m_bStandalone 1), which Close
// only hides and blanks. The frame talks to the main window through its signals.

#include <map>
#include <memory>

#include <QMainWindow>
#include <QString>

#include "views/browser_view.h"

class CAddressComboBox;
class CHtmlViewEx;
class CStartPageView;
class QAction;
class QPrinter;
class QStackedWidget;
class QToolBar;
class QUrl;
class QWebEngineProfile;

// Commands of toolbar 135 and accelerator table 131.
namespace browser_cmd {
constexpr int kBack = 32779;
constexpr int kForward = 32778;
constexpr int kRefresh = 32782;
constexpr int kStop = 32783;
constexpr int kMaximize = 32785;
constexpr int kPrevItem = 32780;
constexpr int kNextItem = 32781;
constexpr int kNextUnread = 33044;  // the main frame's 下一条未读
constexpr int kPrint = 57607;
constexpr int kAddress = 32787;     // the "地址:" button
constexpr int kAddressBox = 32784;  // the place the address box takes
constexpr int kToolBar = 135;
constexpr int kAddressBoxId = 108;
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kPaste = 57637;
constexpr int kUndo = 57643;
}  // namespace browser_cmd

class CHtmlFrame : public QMainWindow, public BrowserView {
  Q_OBJECT
 public:
  // bStandalone 0: the item pane, a child of the main window's splitter; 1: the separate
  // window, made hidden. `profile` null: the reader's own (BrowserProfile()). The separate
  // window's view loads the start page at once; the pane draws it without the engine, which it
  // starts for the first page it is asked to show.
  explicit CHtmlFrame(int bStandalone = 0, QWebEngineProfile* profile = nullptr,
                      QWidget* parent = nullptr);
  ~CHtmlFrame() override;

  // NavigateUrl on the active view.
  void NavigateUrl(const QString& url) override;
  // The separate window: shown in its normal size when hidden, restored when minimised, raised
  // and activated. The pane is always shown already.
  void ActivateWindow() override;

  // The web view, made (and the engine started) when there is none yet.
  CHtmlViewEx* GetActiveView();
  // False until the pane first needs its engine.
  bool HasWebView() const { return m_pView != nullptr; }
  // The pane's start page is shown (drawn without the engine).
  bool IsStartPageShown() const;
  CAddressComboBox* AddressBox() const { return m_wndAddress; }
  QAction* Action(int command) const;
  // Re-evaluates the enabling of back and forward and the maximise check mark.
  void UpdateCommandUI();

  const int m_bStandalone;

 signals:
  void statusTextChanged(const QString& text);
  // 1..100 while loading; -1: done, hide the bar.
  void progressChanged(int percent);
  void titleChanged(const QString& title);
  void prevItemRequested();
  void nextItemRequested();
  void nextUnreadRequested();
  // The pane's maximise button (only the pane sends it; the window maximises itself).
  void maximizeToggled(bool bMaximized);
  // A followed address ending in ".xml", lower-cased; sent from the event loop, after the
  // navigation was refused.
  void addChannelRequested(const QString& lowerUrl);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateView();
  void ShowStartPage();
  // The web view in front of the start page.
  void ShowView();
  // A link clicked on the start page.
  void OnStartPageLink(const QUrl& url);
  void OnBack();
  void OnForward();
  void CreateActions();
  void CreateToolBar();
  void OnAddressButton();
  void OnAddressEnter();
  void OnMaximize();
  void OnCopy();
  void OnPrint();
  void OnCloseRequested();
  bool HandleKey(QWidget* target, QEvent* event);

  CAddressComboBox* m_wndAddress = nullptr;
  QWebEngineProfile* m_pProfile = nullptr;
  QStackedWidget* m_pStack = nullptr;
  CStartPageView* m_pStartPage = nullptr;
  CHtmlViewEx* m_pView = nullptr;
  // 后退 from the view's first page returns to the start page.
  bool m_bStartPageBehind = false;
  int m_bMaximized = 0;
  QToolBar* m_pToolBar = nullptr;
  std::map<int, QAction*> m_actions;
  std::unique_ptr<QPrinter> m_pPrinter;  // lives until the engine has printed
};
