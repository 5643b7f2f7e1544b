#pragma once

// The new-item notifier: a frameless, always-on-top tool window that takes no focus, drawn on
// its background picture and cut to the picture's shape by the key colour. It shows the queued
// notices one after another and fades out by itself (NewsTipState keeps that timeline); the pin
// button keeps it up, the close button sends it away, the top band drags it and a click on the
// title asks for the item's page. Where a client cannot place its own windows (Wayland), the
// notices go to the desktop's notification service instead.

#include <map>
#include <memory>
#include <string>

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "shell/news_tip_state.h"

class QAbstractButton;

class CNewsTipDlg : public QWidget, private NewsTipView, private NewsTipTimers {
  Q_OBJECT
 public:
  // The key colour of the background picture: its pixels are left out of the window.
  static constexpr QRgb kKeyColour = 0xFFFF00FF;
  // The text colour of both lines.
  static constexpr QRgb kTextColour = 0xFF6F7693;
  // The band at the top by which the pop-up is dragged.
  static constexpr int kDragBand = 18;

  // `entries` and `settings` must outlive the notifier. It starts hidden and has no parent, so
  // it shows while the main window is hidden in the tray.
  CNewsTipDlg(ChannelEntries& entries, const AppSettings& settings);
  ~CNewsTipDlg() override;

  // One channel's new items (never empty), `nEntry` its record in the tree's entries.
  void AddNews(const RssItemArray& items, int nEntry);
  // Every channel's announced count back to 0 and the queue emptied.
  void ClearTips();

  const NewsTipState& State() const { return m_state; }
  // The areas of the count line and of the title, in the pop-up's coordinates.
  static QRect CountArea();
  static QRect TitleArea();
  QAbstractButton* PinButton() const { return m_btnPin; }
  QAbstractButton* CloseButton() const { return m_btnClose; }
  // The timeline's timer `id` fires now (for tests, which do not wait).
  void FireTimer(int id) { m_state.OnTimer(id); }

 signals:
  // A click on the title of a notice whose link is a web address (http or https).
  void openItemRequested(const QString& link);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  // The desktop's notification service: a notice of ours was clicked.
  void OnNotificationAction(uint id, const QString& actionKey);

 private:
  // NewsTipView
  bool IsTipVisible() const override { return isVisible(); }
  void ShowTipAt(const QRect& geometry) override;
  void KeepTipShown() override;
  void HideTip() override { hide(); }
  void SetTipOpacity(int alpha) override;
  void RepaintTip() override { repaint(); }
  bool CursorOverTitle() const override;
  bool CursorOverTip() const override;
  QRect WorkArea() const override;
  QRect ScreenArea() const override;
  bool CanPlaceTip() const override;
  void Announce(const QString& countLine, const QString& titleLine,
                const std::string& link) override;
  // NewsTipTimers
  void StartTimer(int id, int milliseconds) override;
  void StopTimer(int id) override;

  void OnPinClicked();
  void OpenLink(const std::string& link);
  void UpdateCursor(const QPoint& position);
  void DrawTitle(QPainter& painter) const;

  QImage m_bmpBack;
  QAbstractButton* m_btnPin = nullptr;
  QAbstractButton* m_btnClose = nullptr;
  QTimer m_timers[3];  // close check, fade, rotation
  NewsTipState m_state;
  bool m_bDragging = false;
  QPoint m_dragOffset;
  bool m_bNotificationsConnected = false;
  std::map<uint, std::string> m_notifiedLinks;  // notification id -> the item's link
};

// True for the links the title click may open: http and https addresses.
bool IsWebLink(const QString& link);
