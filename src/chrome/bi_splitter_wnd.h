#pragma once

// A child window that divides its area between two panes, side by side or one above the other,
// separated by a bar the user drags. It paints its own bar, pane borders, caption bars with a close
// button and the collapse arrows on the bar; each pane holds one child widget (a view, a frame or
// another CBiSplitterWnd). When both panes of a nested splitter would be hidden, the request passes
// to the splitter that holds it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class CBiSplitterWnd : public QWidget {
  Q_OBJECT
 public:
  // Splitter style bits.
  static constexpr int kSideBySide = 0x01;  // the position is the first pane's width
  static constexpr int kStacked = 0x02;     // the position is the first pane's height
  static constexpr int kResizeMask = 0x1C;  // what a change of the splitter's size keeps
  static constexpr int kKeepFirst = 0x04;   // (any value but the two below) the first pane's size
  static constexpr int kKeepSecond = 0x08;  // the second pane's size
  static constexpr int kScale = 0x10;       // the position scales with the size
  static constexpr int k3DBorders = 0x20;   // shadow and highlight borders, else flat black frames

  // Pane flag bits.
  static constexpr int kBorderMask = 0x003;        // border width 0, 1 or 2
  static constexpr int kCaptionFrame1 = 0x004;     // one-line frame around the caption bar
  static constexpr int kCaptionFrame2 = 0x008;     // two-line frame
  static constexpr int kSmallCaption = 0x010;      // caption bar of the small-caption height
  static constexpr int kCaption = 0x020;           // caption bar of the caption height
  static constexpr int kButtonsRaised = 0x040;     // buttons: 1-pixel raised / sunken edges
  static constexpr int kButtonsRaised2 = 0x080;    // buttons: 2-pixel raised / sunken edges
  static constexpr int kButtonsHighlight = 0x100;  // buttons: a highlight-colour frame when hot
  static constexpr int kCloseButton = 0x200;       // close button at the right end of the caption
  static constexpr int kLargeArrow = 0x400;        // collapse arrow on the bar, large glyphs
  static constexpr int kSmallArrow = 0x800;        // collapse arrow on the bar, small glyphs

  enum ButtonState { kHot = 0, kPressed = 1, kNormal = 2 };
  enum TrackingMode {
    kTrackNone = 0,
    kTrackBar = 1,
    kTrackClose0 = 2,
    kTrackClose1 = 3,
    kTrackArrow0 = 4,
    kTrackArrow1 = 5
  };

  explicit CBiSplitterWnd(QWidget* parent = nullptr);
  ~CBiSplitterWnd() override;

  // Makes this a hidden child of `parent` with an empty rectangle and the given style; `id` becomes
  // the object name ("splitter<id>") and the property "childId".
  bool Create(QWidget* parent, int style, int id);
  // A splitter child of this one, created with `style`; it belongs to this splitter (auto-delete).
  CBiSplitterWnd* CreateNestedSplitter(int id, int style);
  // Puts `window` into pane `index` (reparenting it here), with its flags and caption text, and
  // makes it the active pane. Shows the splitter when the pane is visible.
  void SetPane(int index, int flags, const QString& caption, QWidget* window);
  void SetBarWidth(int pixels);
  // Position = first pane's width (side by side) or height; remembered with the current size.
  void SetPosition(int pixels);
  void SetPositionFromEnd(int pixels);
  int GetPosition() const { return m_nPosition; }
  void RecalcLayout();

  // Hiding the last visible pane of a nested splitter hides the pane holding it in its parent;
  // showing a pane of a hidden nested splitter shows it there again. Windows in neither pane are
  // ignored.
  void HidePane(int index);
  void HidePane(QWidget* window);
  void ShowPane(int index);
  void ShowPane(QWidget* window);
  // Collapses pane `index` to a bar-wide strip, or restores the bar to where it was.
  void ToggleCollapse(int index);
  bool IsPaneCollapsed(int index) const;
  // The pane's visible flag, and this splitter being shown within its top-level window.
  bool IsPaneVisible(int index) const;
  // Gives the pane's window the focus (when it is shown) and remembers the index.
  void SetActivePane(int index);
  int GetActivePane() const { return m_nActivePane; }
  QWidget* GetPane(int index) const;

  // Read-only state, in client coordinates (right and bottom edges exclusive, as QRect sizes).
  int Style() const { return m_nStyle; }
  int BarWidth() const { return m_nBarWidth; }
  bool IsBarVisible() const { return m_bBarVisible; }
  bool IsAutoDelete() const { return m_bAutoDelete; }
  int PaneFlags(int index) const;
  QString PaneCaption(int index) const;
  QRect BarRect() const { return m_rcBar; }
  QRect PaneRect(int index) const;
  QRect CaptionRect(int index) const;
  QRect CloseRect(int index) const;
  QRect WindowRect(int index) const;
  QRect ArrowRect(int index) const;
  ButtonState CloseState(int index) const;
  ButtonState ArrowState(int index) const;
  TrackingMode Tracking() const { return m_nTracking; }
  QRect TrackingRect() const { return m_rcTracking; }
  // The system sizes the layout uses.
  int CaptionHeight() const { return m_cyCaption; }
  int SmallCaptionHeight() const { return m_cySmCaption; }
  QSize CaptionButtonSize() const { return QSize(m_cxSize, m_cySize); }

 signals:
  // After HidePane, ShowPane or the close button changed IsPaneVisible(index).
  void paneVisibilityChanged(int index, bool visible);
  // After a drag of the bar ended with a new position.
  void positionChanged(int position);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Button {
    QRect rect;
    ButtonState state = kNormal;
  };
  struct Pane {
    int flags = 0;
    bool collapsed = false;
    bool visible = true;
    QPointer<QWidget> window;
    QString caption;
    QRect rcPane;     // border included
    QRect rcCaption;  // empty without caption bar
    Button close;
    QRect rcWindow;  // inside the border, below the caption bar
  };
  enum Glyph { kGlyphLeft, kGlyphRight, kGlyphDown, kGlyphUp, kGlyphClose, kGlyphCount };

  bool IsSideBySide() const { return (m_nStyle & kStacked) == 0; }
  int ClientSize() const { return IsSideBySide() ? width() : height(); }
  static int BorderWidth(int flags);
  static int CaptionFrameLines(int flags);
  int CaptionBarHeight(int flags) const;
  int IndexOf(const QWidget* window) const;
  bool IsShown() const;
  CBiSplitterWnd* ParentSplitter() const;
  void ShowThisSplitter();
  void HidePaneWindow(int index);
  void LayoutPane(int index, const QRect& rcPane);
  void LayoutSplit(int size);
  void LayoutArrows();
  void PlacePaneWindows();
  void EmitIfVisibilityChanged(int index, bool before);

  // Mouse.
  TrackingMode HitTest(const QPoint& point) const;
  Button* ButtonFor(TrackingMode hit);
  void SetButtonState(Button& button, ButtonState state);
  void MoveTrackingRect(const QPoint& point);
  void CancelTracking();
  void UpdateCursor(TrackingMode hit);

  // Painting.
  void MakeDrawingResources();
  void MakeGlyphs();
  void PaintBorder(QPainter& painter, const Pane& pane) const;
  void PaintCaption(QPainter& painter, const Pane& pane) const;
  void PaintButton(QPainter& painter, const Button& button, int flags, const QImage& glyph) const;
  const QImage& ArrowGlyph(int index) const;

  int m_nStyle = 0;
  Pane m_panes[2];
  int m_nPosition = 0;
  int m_nSavedPosition = 0;
  int m_nSavedSize = 0;
  int m_nBarWidth = 3;
  bool m_bBarVisible = true;
  QRect m_rcBar;
  Button m_arrows[2];
  TrackingMode m_nTracking = kTrackNone;
  QRect m_rcTracking;
  int m_nActivePane = -1;
  bool m_bAutoDelete = false;
  bool m_bMouseTracking = false;
  QWidget* m_pTrackingBar = nullptr;  // the inverted bar shown while dragging

  // Drawing resources.
  QColor m_clrFace, m_clrShadow, m_clrHighlight, m_clrText, m_clrFrame;
  QColor m_clrFlat = Qt::black;
  QColor m_clrHotFace, m_clrHotFrame;  // taken once, at construction
  QFont m_fontCaption[2];              // for 0x010 and 0x020 captions
  QImage m_glyphs[2][kGlyphCount];     // [0] large, [1] small; black on transparent
  int m_cyCaption = 0, m_cySmCaption = 0, m_cxSize = 0, m_cySize = 0;
  int m_cxSmSize = 0, m_cySmSize = 0;
};
