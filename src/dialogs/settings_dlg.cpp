/*
 * Edits six values of the shared AppSettings record through a dialog. Values travel from the
 * profile to the record, then through LoadFromRecord into the dialog's own members and the
 * controls; accept carries them back the same way and saves. The first show triggers the loading,
 * and restoring defaults changes the record and then reuses LoadFromRecord, so the controls are
 * filled in one place.
 */
#include "dialogs/settings_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "platform/profile.h"

namespace {

// The speed list holds the numbers 1 to 5 in order, so a speed's index is the speed minus one;
// LoadFromRecord and accept both count on this.
constexpr int kSpeedCount = 5;

}  // namespace

CSettingsDlg::CSettingsDlg(AppSettings& settings, Profile& profile, MessageBox& messages,
                           QWidget* parent)
    : QDialog(parent),
      m_settings(settings),
      m_profile(profile),
      m_messages(messages),
      m_comboInterval(new QComboBox(this)),
      m_editMaxItems(new QLineEdit(this)),
      m_checkUpdateAll(new QCheckBox(QStringLiteral("开启程序后立即更新全部频道"), this)),
      m_comboSpeed(new QComboBox(this)),
      m_checkShowNotifier(new QCheckBox(QStringLiteral("显示新消息提示框"), this)),
      m_readMode(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("dialog140"));
  setWindowTitle(QStringLiteral("设置"));
  m_comboInterval->setObjectName(QStringLiteral("combo1014"));
  m_editMaxItems->setObjectName(QStringLiteral("edit1015"));
  m_checkUpdateAll->setObjectName(QStringLiteral("check1020"));
  m_comboSpeed->setObjectName(QStringLiteral("combo1021"));
  m_checkShowNotifier->setObjectName(QStringLiteral("check1019"));
  dialog_fields::FillIntervalCombo(m_comboInterval);
  dialog_fields::MakeDigitsOnly(m_editMaxItems);
  for (int i = 1; i <= kSpeedCount; ++i)
    m_comboSpeed->addItem(QString::number(i));

  auto* channel = new QGroupBox(QStringLiteral("频道"), this);
  auto* channelForm = new QFormLayout(channel);
  // The form layout moves the control from the dialog to the group box as its parent.
  channelForm->addRow(QStringLiteral("默认更新间隔："), m_comboInterval);
  channelForm->addRow(QStringLiteral("默认保存条目："), m_editMaxItems);
  channelForm->addRow(m_checkUpdateAll);

  auto* notifier = new QGroupBox(QStringLiteral("新消息提示框"), this);
  auto* notifierForm = new QFormLayout(notifier);
  notifierForm->addRow(QStringLiteral("显示更新速度(秒)："), m_comboSpeed);
  notifierForm->addRow(m_checkShowNotifier);

  auto* reading = new QGroupBox(QStringLiteral("阅读"), this);
  auto* readingLayout = new QVBoxLayout(reading);
  auto* summary =
      new QRadioButton(QStringLiteral("单击标题显示提要，如果没有提要再显示详细内容"), reading);
  summary->setObjectName(QStringLiteral("radio1023"));
  auto* full = new QRadioButton(QStringLiteral("单击标题直接显示详细内容"), reading);
  full->setObjectName(QStringLiteral("radio1022"));
  // The ids are the values of m_nReadType: 0 shows the summary first, 1 the full text.
  // LoadFromRecord compares against them and accept stores the checked one, so changing an id
  // changes the meaning of saved settings.
  m_readMode->addButton(summary, 0);
  m_readMode->addButton(full, 1);
  readingLayout->addWidget(summary);
  readingLayout->addWidget(full);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* defaults =
      buttons->addButton(QStringLiteral("恢复默认选项"), QDialogButtonBox::ResetRole);
  defaults->setObjectName(QStringLiteral("button3"));
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
      ->setObjectName("button1");
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
      ->setObjectName("button2");
  // The button box emits neither accepted nor rejected for a ResetRole button, so it needs a
  // connection of its own.
  connect(defaults, &QPushButton::clicked, this, &CSettingsDlg::OnRestoreDefaults);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(channel);
  layout->addWidget(notifier);
  layout->addWidget(reading);
  layout->addWidget(buttons);
}

void CSettingsDlg::showEvent(QShowEvent* event) {
  // The guard keeps a later show from reading the profile again and overwriting what the user has
  // entered, and respects an earlier direct call of OnInitDialog.
  if (!m_bInitialised) OnInitDialog();
  QDialog::showEvent(event);
}

void CSettingsDlg::OnInitDialog() {
  m_bInitialised = true;
  m_settings.ReadSettings(m_profile);
  LoadFromRecord();
}

void CSettingsDlg::OnRestoreDefaults() {
  // Works on the shared record at once, so Cancel afterwards does not bring the former values
  // back. Unsaved entries in the controls are replaced too.
  m_settings.RestoreDefaults();
  LoadFromRecord();
}

void CSettingsDlg::LoadFromRecord() {
  m_nInterval = m_settings.m_nTTU;
  m_nMaxItems = m_settings.m_nMaxSave;
  m_nSpeed = m_settings.m_nNewsTime;
  // A stored speed of 2 gives index 1, the entry "2"; a stored 6 gives 5, which is past the last
  // index of 4.
  m_nSpeedIndex = m_settings.m_nNewsTime - 1;
  m_bShowNotifier = m_settings.m_bShowNews;
  m_nReadMode = m_settings.m_nReadType;
  m_bUpdateAll = m_settings.m_bUpdateAll;

  m_comboInterval->setCurrentIndex(dialog_fields::IntervalPosition(m_nInterval));
  m_editMaxItems->setText(QString::number(m_nMaxItems));
  // A stored speed outside 1 to 5 leaves the list without a selection.
  m_comboSpeed->setCurrentIndex(m_nSpeedIndex >= 0 && m_nSpeedIndex < kSpeedCount ? m_nSpeedIndex
                                                                                  : -1);
  m_checkShowNotifier->setChecked(m_bShowNotifier != 0);
  // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
  // while each button is set from the stored mode. A mode that matches neither id thus leaves both
  // buttons off.
  m_readMode->setExclusive(false);
  for (QAbstractButton* button : m_readMode->buttons())
    button->setChecked(m_readMode->id(button) == m_nReadMode);
  m_readMode->setExclusive(true);
  m_checkUpdateAll->setChecked(m_bUpdateAll != 0);
}

void CSettingsDlg::accept() {
  // The only check that can refuse. It comes before the record is touched, so a bad limit leaves
  // both the record and the profile as they were.
  if (!dialog_fields::ExchangeItemLimit(m_editMaxItems, m_nMaxItems, m_messages, this)) return;
  m_nSpeedIndex = m_comboSpeed->currentIndex();
  m_bShowNotifier = m_checkShowNotifier->isChecked() ? 1 : 0;
  m_nReadMode = m_readMode->checkedId();
  m_bUpdateAll = m_checkUpdateAll->isChecked() ? 1 : 0;
  // Undoes the shift made in LoadFromRecord: index 1 is saved as speed 2.
  m_nSpeed = m_nSpeedIndex + 1;
  // The counterpart of IntervalPosition: the list's position is turned back into minutes.
  m_nInterval = dialog_fields::IntervalMinutes(m_comboInterval->currentIndex());

  // Only these six fields are replaced; the rest of the record keeps what OnInitDialog read and is
  // written back with them.
  m_settings.m_nTTU = m_nInterval;
  m_settings.m_nMaxSave = m_nMaxItems;
  m_settings.m_nNewsTime = m_nSpeed;
  m_settings.m_bShowNews = m_bShowNotifier;
  m_settings.m_nReadType = m_nReadMode;
  m_settings.m_bUpdateAll = m_bUpdateAll;
  m_settings.WriteSettings(m_profile);
  QDialog::accept();
}
