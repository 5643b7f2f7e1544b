#include "dialogs/new_ch_page1.h"

#include <climits>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "dialogs/new_ch_page2.h"
#include "platform/qt_text.h"
#include "platform/text.h"

namespace {

const char kConnecting[] = "连接中...";
const char kConnectFailed[] = "连接失败！请查看网络连接稍后再试。";

// The clipboard's text, when it names a feed: trimmed at its right end, in lower case.
std::string ClipboardFeedAddress() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::string();
  const std::string text = AsciiToLower(TrimRight(FromQString(clipboard->text())));
  if (text.size() < 4 || text.compare(text.size() - 4, 4, ".xml") != 0) return std::string();
  return text;
}

}  // namespace

CNewChPage1::CNewChPage1(MessageBox& messages, const ChannelEntries& entries, QWidget* parent)
    : QWizardPage(parent),
      m_messages(messages),
      m_entries(entries),
      m_editAddress(new QLineEdit(this)),
      m_status(new QLabel(QString::fromUtf8(kConnecting), this)),
      m_progress(new QProgressBar(this)),
      m_link(std::make_shared<WizardDownloadLink>(this)) {
  setObjectName(QStringLiteral("page104"));
  m_editAddress->setObjectName(QStringLiteral("edit1004"));
  m_status->setObjectName(QStringLiteral("status1013"));
  m_progress->setObjectName(QStringLiteral("progress1012"));
  m_progress->setRange(0, 100);
  m_progress->setTextVisible(false);
  m_status->hide();
  m_progress->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      dialog_fields::MakePicture(QStringLiteral(":/icons/wizard_header.svg"), 427, 60, this));
  layout->addSpacing(12);
  auto* addressRow = new QHBoxLayout;
  addressRow->addWidget(new QLabel(QStringLiteral("频道地址："), this));
  addressRow->addWidget(m_editAddress, 1);
  layout->addLayout(addressRow);
  auto* hint = new QHBoxLayout;
  hint->addWidget(new QLabel(QStringLiteral("请您在这里输入"), this));
  hint->addWidget(
      dialog_fields::MakePicture(QStringLiteral(":/icons/xml_badge.svg"), 36, 14, this));
  hint->addWidget(new QLabel(QStringLiteral("格式的地址"), this));
  hint->addStretch(1);
  layout->addLayout(hint);
  layout->addSpacing(12);
  layout->addWidget(m_status);
  layout->addWidget(m_progress);
  layout->addStretch(1);
}

CNewChPage1::~CNewChPage1() { m_link->Detach(); }

void CNewChPage1::OnSetActive() {
  if (m_strAddress.empty()) {
    const std::string fromClipboard = ClipboardFeedAddress();
    if (!fromClipboard.empty()) m_strAddress = fromClipboard;
  }
  m_editAddress->setText(ToQString(m_strAddress));
  m_bDownloaded = 0;
  m_bFinishPending = 0;
  SetDownloading(false);
  m_progress->hide();
  m_status->hide();
  // The address is what the user came to type; the wizard gives its buttons the focus once it
  // shows, so take it afterwards.
  QTimer::singleShot(0, m_editAddress, [edit = m_editAddress] {
    edit->setFocus();
    edit->selectAll();
  });
}

bool CNewChPage1::OnWizardNext() {
  m_strAddress = Trim(FromQString(m_editAddress->text()));
  if (m_strAddress.empty()) {
    dialog_fields::Refuse(m_messages, this, QStringLiteral("频道地址不能为空，请重新输入！"),
                          m_editAddress);
    return false;
  }
  // On the address as typed, before "http://" is put in front.
  for (const ChannelEntry& entry : m_entries) {
    if (entry.bDeleted != 0 || entry.strLink != m_strAddress) continue;
    dialog_fields::Refuse(
        m_messages, this,
        QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！").arg(ToQString(entry.strName)),
        m_editAddress);
    return false;
  }
  if (m_strAddress.compare(0, 4, "http") != 0) m_strAddress = "http://" + m_strAddress;
  if (m_bDownloaded) return true;

  m_progress->setValue(0);
  m_progress->show();
  m_status->setText(QString::fromUtf8(kConnecting));
  m_status->show();
  SetDownloading(true);
  StartWizardDownload(m_strAddress, m_link);
  return false;
}

void CNewChPage1::OnWizardFinish() {
  OnWizardNext();
  m_bFinishPending = 1;
}

void CNewChPage1::SetDownloading(bool downloading) {
  m_bDownloading = downloading;
  m_editAddress->setEnabled(!downloading);
  emit completeChanged();  // the wizard's Next and Finish follow isComplete()
}

void CNewChPage1::ShowFailure(const QString& text) {
  m_progress->hide();
  m_status->setText(text);
  m_status->show();
  SetDownloading(false);
}

void CNewChPage1::OnDownloadProgress(int wParam, std::shared_ptr<WizardFeed> feed) {
  if (!m_bDownloading) return;  // a report for a download this page no longer waits for
  switch (wParam & 0xFFFF) {
    case kDownloadProgress:
      m_progress->setValue((wParam >> 16) & 0xFFFF);
      return;
    case kDownloadSucceeded:
      break;
    default:
      ShowFailure(QString::fromUtf8(kConnectFailed));
      return;
  }
  m_doc.Clear();
  m_doc.m_strUrl = m_strAddress;
  m_doc.SetMaxItems(INT_MAX);
  // Parsed here, never by Load: an empty answer must not start another download on this thread.
  const std::string error =
      feed ? m_doc.Parse(std::move(feed->text), feed->contentType) : m_doc.Parse(std::string());
  if (!error.empty()) {
    ShowFailure(ToQString(error));
    return;
  }
  if (m_page2) {
    m_page2->m_strName = m_doc.m_info.m_strTitle;
    m_page2->m_nItemCount = m_doc.GetItemCount();
  }
  m_bDownloaded = 1;
  SetDownloading(false);
  QWizard* sheet = wizard();
  if (!sheet) return;
  if (m_bFinishPending) {
    sheet->QDialog::done(QDialog::Accepted);  // the checks have passed already
  } else {
    sheet->next();
  }
}
