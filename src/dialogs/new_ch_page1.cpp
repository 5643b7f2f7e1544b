/*
 * Takes a feed address, downloads and parses the feed, and lets the wizard go on only when that
 * has worked. OnWizardNext checks the address, starts the download and returns false; the reports
 * arrive in OnDownloadProgress, and a parsed feed sets m_bDownloaded and calls next() again, which
 * this time passes. A web page naming a single feed starts a second download in the same way,
 * without the user. While m_bDownloading is set the inputs are disabled, and reports that arrive
 * when it is clear are ignored.
 */
#include "dialogs/new_ch_page1.h"

#include <climits>
#include <utility>

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWizard>

#include "chrome/message_box.h"
#include "dialogs/dialog_fields.h"
#include "dialogs/new_ch_page2.h"
#include "fetch/http_status.h"
#include "fetch/subscribe_answer.h"
#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "platform/text.h"
#include "store/feed_address.h"

namespace {

const char kConnecting[] = "连接中...";

// The clipboard's text, when it names a feed: trimmed at its right end, in lower case.
std::string ClipboardFeedAddress() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::string();
  const std::string text = AsciiToLower(TrimRight(FromQString(clipboard->text())));
  if (text.size() < 4 || text.compare(text.size() - 4, 4, ".xml") != 0) return std::string();
  return text;
}

}  // namespace

// The two credential edits are children of m_credentials, which is declared before them and so
// exists when they are created; hiding or disabling that one widget covers both.
CNewChPage1::CNewChPage1(MessageBox& messages, const ChannelEntries& entries, QWidget* parent)
    : QWizardPage(parent),
      m_messages(messages),
      m_entries(entries),
      m_editAddress(new QLineEdit(this)),
      m_credentials(new QWidget(this)),
      m_editUser(new QLineEdit(m_credentials)),
      m_editPassword(new QLineEdit(m_credentials)),
      m_feedList(new QListWidget(this)),
      m_status(new QLabel(QString::fromUtf8(kConnecting), this)),
      m_progress(new QProgressBar(this)),
      m_link(std::make_shared<WizardDownloadLink>(this)) {
  setObjectName(QStringLiteral("page104"));
  m_editAddress->setObjectName(QStringLiteral("edit1004"));
  m_editUser->setObjectName(QStringLiteral("editUser"));
  m_editPassword->setObjectName(QStringLiteral("editPassword"));
  m_editPassword->setEchoMode(QLineEdit::Password);
  m_feedList->setObjectName(QStringLiteral("listFeeds"));
  m_status->setObjectName(QStringLiteral("status1013"));
  m_status->setWordWrap(true);
  m_progress->setObjectName(QStringLiteral("progress1012"));
  m_progress->setRange(0, 100);
  m_progress->setTextVisible(false);
  m_status->hide();
  m_progress->hide();
  m_credentials->hide();
  m_feedList->hide();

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
  auto* form = new QFormLayout(m_credentials);
  form->setContentsMargins(0, 6, 0, 0);
  form->addRow(QStringLiteral("用户名："), m_editUser);
  form->addRow(QStringLiteral("密码："), m_editPassword);
  layout->addWidget(m_credentials);
  layout->addSpacing(12);
  layout->addWidget(m_status);
  layout->addWidget(m_feedList);
  layout->addWidget(m_progress);
  layout->addStretch(1);
  // The wizard has no default button, and a failed download leaves none that takes Return; the
  // fields take it themselves, so an answer typed after a 401 or a 404 is sent with Enter.
  for (QLineEdit* edit : {m_editAddress, m_editUser, m_editPassword})
    edit->installEventFilter(this);
  // A feed chosen from a page's list is the address Next fetches.
  connect(m_feedList, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list can report row -1, which must not touch the address.
    if (row < 0 || row >= m_feedList->count()) return;
    m_editAddress->setText(m_feedList->item(row)->data(Qt::UserRole).toString());
  });
}

// The download shares ownership of the link and may still hold it when the page goes, so the link
// has to be told that the page is no longer there.
CNewChPage1::~CNewChPage1() { m_link->Detach(); }

bool CNewChPage1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWizardPage::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  // Other keys go on to the field. Return is consumed even during a download, when it does
  // nothing.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  if (!m_bDownloading && wizard()) wizard()->next();
  return true;
}

void CNewChPage1::OnSetActive() {
  // An address from an earlier showing wins over the clipboard.
  if (m_strAddress.empty()) {
    const std::string fromClipboard = ClipboardFeedAddress();
    if (!fromClipboard.empty()) m_strAddress = fromClipboard;
  }
  m_editAddress->setText(ToQString(m_strAddress));
  // Showing the page again discards the earlier result, so Next downloads afresh even for an
  // unchanged address.
  m_bDownloaded = 0;
  m_bFinishPending = 0;
  SetDownloading(false);
  m_progress->hide();
  m_status->hide();
  ShowFeedChoice({});
  ShowCredentials(!m_editUser->text().isEmpty());
  // The address is what the user came to type; the wizard gives its buttons the focus once it
  // shows, so take it afterwards.
  QTimer::singleShot(0, m_editAddress, [edit = m_editAddress] {
    edit->setFocus();
    edit->selectAll();
  });
}

// An exact comparison, so callers pass a normalized address. A record marked deleted does not
// count, and its address can be subscribed to again.
const ChannelEntry* CNewChPage1::SubscribedAs(const std::string& address) const {
  for (const ChannelEntry& entry : m_entries) {
    if (entry.bDeleted == 0 && entry.strLink == address) return &entry;
  }
  return nullptr;
}

bool CNewChPage1::OnWizardNext() {
  const std::string typed = FromQString(m_editAddress->text());
  if (Trim(typed).empty()) {
    dialog_fields::Refuse(m_messages, this, QStringLiteral("频道地址不能为空，请重新输入！"),
                          m_editAddress);
    return false;
  }
  std::string address;
  bool movedCredentials = false;
  if (!dialog_fields::TakeTypedAddress(typed, m_messages, this, m_editAddress, m_editUser,
                                       m_editPassword, address, movedCredentials))
    return false;
  if (movedCredentials) ShowCredentials(true);
  // On the address the text stands for: "HTTP://x" and "x" are the channel of "http://x".
  if (const ChannelEntry* entry = SubscribedAs(address)) {
    dialog_fields::Refuse(
        m_messages, this,
        QStringLiteral("此地址对应频道\"%1\"已经存在，请重新输入！").arg(ToQString(entry->strName)),
        m_editAddress);
    return false;
  }
  m_strAddress = address;
  // True on the second pass, when OnDownloadEnded has called next(). The address checks above run
  // on that pass as well, against the text then in the field.
  if (m_bDownloaded) return true;
  StartDownload();
  return false;
}

void CNewChPage1::StartDownload() {
  // isHidden() tells whether the fields were hidden on purpose; isVisible() would also be false
  // whenever the page itself is not on screen. Text in hidden fields is not sent, and a password
  // without a user is dropped.
  m_strUser = m_credentials->isHidden() ? std::string() : Trim(FromQString(m_editUser->text()));
  m_strPassword = m_strUser.empty() ? std::string() : m_editPassword->text().toStdString();
  m_progress->setValue(0);
  m_progress->show();
  m_status->setText(QString::fromUtf8(kConnecting));
  m_status->show();
  SetDownloading(true);
  // The user is held in the code page and converted for the request; the password is UTF-8
  // already.
  StartWizardDownload(m_strAddress, m_link, AnsiToUtf8(m_strUser), m_strPassword);
}

void CNewChPage1::OnWizardFinish() {
  OnWizardNext();
  // Nothing is waited for here: OnDownloadEnded reads the flag and then closes the wizard instead
  // of going to page 2.
  m_bFinishPending = 1;
}

void CNewChPage1::SetDownloading(bool downloading) {
  // Set before completeChanged is emitted, because the wizard answers that signal by asking
  // isComplete(), which reads this flag.
  m_bDownloading = downloading;
  m_editAddress->setEnabled(!downloading);
  m_credentials->setEnabled(!downloading);
  m_feedList->setEnabled(!downloading);
  emit completeChanged();  // the wizard's Next and Finish follow isComplete()
}

void CNewChPage1::ShowFailure(const QString& text) {
  m_progress->hide();
  m_status->setText(text);
  m_status->show();
  // The inputs must be enabled again before the focus is set, as a disabled widget cannot take it.
  SetDownloading(false);
  m_editAddress->setFocus();  // it lost the focus when it was disabled for the download
}

void CNewChPage1::ShowCredentials(bool shown) { m_credentials->setVisible(shown); }

void CNewChPage1::ShowFeedChoice(const std::vector<DiscoveredFeed>& feeds) {
  m_feedList->clear();
  for (const DiscoveredFeed& feed : feeds) {
    const QString address = ToQString(feed.address);
    const QString title = ToQString(feed.title);
    auto* item =
        new QListWidgetItem(title.isEmpty() ? address : title + QStringLiteral("  ") + address);
    // The address is stored apart from the label, which starts with the title when the feed has
    // one.
    item->setData(Qt::UserRole, address);
    m_feedList->addItem(item);
  }
  m_feedList->setVisible(!feeds.empty());
  // Selecting the first row runs the handler connected in the constructor, so the address field
  // already holds a feed and Next works without a click.
  if (!feeds.empty()) m_feedList->setCurrentRow(0);
}

void CNewChPage1::OnDownloadProgress(int wParam, std::shared_ptr<WizardFeed> feed) {
  if (!m_bDownloading) return;  // a report for a download this page no longer waits for
  // The low half is the code and the high half the percentage: 50 percent arrives as 50 * 65536
  // plus kDownloadProgress, and the shift gives 50 back.
  switch (wParam & 0xFFFF) {
    case kDownloadProgress:
      m_progress->setValue((wParam >> 16) & 0xFFFF);
      return;
    case kDownloadSucceeded:
      OnDownloadEnded(true, std::move(feed));
      return;
    default:
      OnDownloadEnded(false, std::move(feed));
      return;
  }
}

void CNewChPage1::OnDownloadEnded(bool downloaded, std::shared_ptr<WizardFeed> feed) {
  // A report may come without a feed; an empty one lets the code below read the answer without
  // testing for null.
  if (!feed) feed = std::make_shared<WizardFeed>();
  const DownloadAnswer& answer = feed->answer;
  // A feed that moved for good is subscribed to where it is now.
  std::string address = m_strAddress;
  // Other redirects keep the address that was asked for, and so does a failing answer, which does
  // not show that a feed lives at the new place.
  if (downloaded && answer.permanentlyMoved && !IsFailingStatus(answer.status)) {
    AddressCredentials moved;
    // Only the bare form is used, so credentials in the redirect's target do not end up in the
    // channel's address.
    SplitAddressCredentials(answer.finalUrl, moved);
    address = moved.bare;
  }
  m_doc.Clear();
  // No item is cut off at this point, as the number to keep is chosen later, on page 2.
  m_doc.SetMaxItems(INT_MAX);
  // Parsed here, never by Load: an empty answer must not start another download on this thread.
  const SubscribeAnswer got = ReadSubscribeAnswer(address, downloaded, answer,
                                                  std::move(feed->text), feed->sentPassword, m_doc);
  // Only a feed leaves this switch by break; the other kinds return, after a message or after
  // starting the next download.
  switch (got.kind) {
    case SubscribeAnswer::kFeed:
      break;
    case SubscribeAnswer::kNeedsPassword:
      ShowCredentials(true);
      ShowFailure(ToQString(got.error));
      // ShowFailure has put the focus on the address, but here it is the user name that is wanted.
      m_editUser->setFocus();
      return;
    case SubscribeAnswer::kFailed:
      ShowFailure(ToQString(got.error));
      return;
    case SubscribeAnswer::kPage:
      if (got.feeds.size() > 1) {
        // ShowFailure comes first because it enables the list again; the page then waits for the
        // user to pick a row and press Next.
        ShowFailure(QStringLiteral("这个网页中有%1个频道，请选择一个，再按\"下一步\"。")
                        .arg(got.feeds.size()));
        ShowFeedChoice(got.feeds);
        return;
      }
      {
        // A copy, because m_strAddress is replaced further down while the host comparison needs
        // the page's own address.
        const std::string page = m_strAddress;
        const std::string found = got.feeds.front().address;
        m_editAddress->setText(ToQString(found));
        // This path starts a download without going through OnWizardNext, so the duplicate check
        // has to be made here.
        if (const ChannelEntry* entry = SubscribedAs(found)) {
          ShowFailure(
              QStringLiteral("这个网页中的频道\"%1\"已经订阅了。").arg(ToQString(entry->strName)));
          return;
        }
        // The user and password were given for the page's host.
        if (AddressHost(found) != AddressHost(page)) {
          // StartDownload reads these fields, so they are emptied before it runs; otherwise the
          // credentials would be sent to the other host.
          m_editUser->clear();
          m_editPassword->clear();
          ShowCredentials(false);
        }
        m_strAddress = found;
        StartDownload();
        // Set after StartDownload, which writes its own connecting text into the same label.
        m_status->setText(QStringLiteral("这个地址是网页，正在下载其中的频道……"));
      }
      return;
  }
  // The new address has not been through the duplicate check yet. Once accepted, it also goes into
  // the field, because OnWizardNext reads the address from there on its second pass.
  if (address != m_strAddress) {
    if (const ChannelEntry* entry = SubscribedAs(address)) {
      ShowFailure(QStringLiteral("这个频道已迁移到\"%1\"，那是频道\"%2\"的地址。")
                      .arg(ToQString(address), ToQString(entry->strName)));
      return;
    }
    m_strAddress = address;
    m_editAddress->setText(ToQString(address));
  }
  m_validators = answer.validators;
  // Page 2 is given its values before next() is called below, so they are in place when it is
  // shown.
  if (m_page2) {
    m_page2->m_strName = m_doc.m_info.m_strTitle;
    m_page2->m_nItemCount = m_doc.GetItemCount();
    m_page2->m_strAddress = m_strAddress;
  }
  ShowFeedChoice({});
  // Must be set before next(), or OnWizardNext would start the same download again.
  m_bDownloaded = 1;
  SetDownloading(false);
  QWizard* sheet = wizard();
  if (!sheet) return;
  if (m_bFinishPending) {
    // The qualified call goes straight to QDialog and skips the wizard's own done(). Going through
    // Finish would validate the page once more.
    sheet->QDialog::done(QDialog::Accepted);  // the checks have passed already
  } else {
    sheet->next();
  }
}
