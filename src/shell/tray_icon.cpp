/*
 * Keeps one notification-area icon and turns its clicks into frame messages for the stored owner.
 */
#include "shell/tray_icon.h"

#include <QSystemTrayIcon>

#include "fetch/frame_messages.h"

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent) {}

// The icon object is a child of this one, so QObject's destructor deletes it afterwards.
CTrayIcon::~CTrayIcon() { RemoveIcon(); }

void CTrayIcon::AddIcon(FrameMessageSink* owner, int message, const QString& tip,
                        const QIcon& icon) {
  m_pOwner = owner;
  m_nMessage = message;
  m_strTip = tip;
  m_icon = icon;
  // Made and connected once; later calls only update it. Connecting again would send each click
  // twice.
  if (!m_pIcon) {
    m_pIcon = new QSystemTrayIcon(this);
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
  }
  m_pIcon->setIcon(m_icon);
  m_pIcon->setToolTip(m_strTip);
  m_pIcon->show();
}

void CTrayIcon::RemoveIcon() {
  // Hidden, not deleted: this may run inside the icon's own click signal.
  if (m_pIcon) m_pIcon->hide();
}

bool CTrayIcon::IsShown() const { return m_pIcon && m_pIcon->isVisible(); }

void CTrayIcon::OnActivated(int reason) {
  // The owner is read at click time, so after another AddIcon the clicks go to the new owner with
  // the new message number.
  if (!m_pOwner) return;
  FrameMessage message;
  message.msg = m_nMessage;
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      message.lParam = kLeftButtonUp;
      break;
    case QSystemTrayIcon::Context:
      message.lParam = kRightButtonDown;
      break;
    default:
      return;  // double and middle clicks mean nothing here
  }
  m_pOwner->SendToFrame(std::move(message));
}
