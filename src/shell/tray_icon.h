#pragma once

// The reader's icon in the desktop's notification area. Its mouse clicks reach the owner as the
// callback message with the mouse message in lParam (514 left button released, 516 right button
// pressed), as the shell's callback did, so the owner handles the icon and a second start of
// the program through one path.

#include <QIcon>
#include <QObject>
#include <QString>

class FrameMessageSink;
class QSystemTrayIcon;

class CTrayIcon : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLeftButtonUp = 514;
  static constexpr int kRightButtonDown = 516;

  explicit CTrayIcon(QObject* parent = nullptr);
  // Takes the icon out of the notification area.
  ~CTrayIcon() override;

  // Stores the four values and shows the icon with them. `owner` must outlive the icon or be
  // replaced before it goes.
  void AddIcon(FrameMessageSink* owner, int message, const QString& tip, const QIcon& icon);
  // Takes the icon out of the notification area; the stored values stay.
  void RemoveIcon();
  // True while the icon is meant to be in the notification area.
  bool IsShown() const;
  // True once AddIcon has stored values, so the icon can be added again with them.
  bool HasValues() const { return m_pOwner != nullptr; }
  const QString& TipText() const { return m_strTip; }

 private:
  void OnActivated(int reason);

  FrameMessageSink* m_pOwner = nullptr;
  int m_nMessage = 0;
  QString m_strTip;
  QIcon m_icon;
  QSystemTrayIcon* m_pIcon = nullptr;  // made on the first AddIcon
};
