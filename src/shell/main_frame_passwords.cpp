// The passwords of feeds behind one, in the frame: addresses with credentials made bare (an
// earlier version's config.xml, an OPML import), and the one notice of a machine without a
// secret service. The passwords themselves live in the secret store (feed_password_book.h).

#include "chrome/message_box.h"
#include "platform/code_page.h"
#include "platform/qt_text.h"
#include "secrets/file_secret_store.h"
#include "shell/feed_password_book.h"
#include "shell/main_frame.h"
#include "store/credentials_move.h"

int CMainFrame::MoveCredentialsOutOf(ChannelEntries& entries, bool dropWhenNotKept,
                                     QStringList* notices) {
  if (!HasAddressCredentials(entries)) return 0;
  FeedPasswordBook& book = *m_passwords;
  const CredentialsMoved moved = MoveCredentialsOut(
      entries,
      [&book](const std::string& address, const std::string& user, const std::string& password) {
        return book.Keep(address, user, IsValidUtf8(password) ? password : AnsiToUtf8(password));
      },
      dropWhenNotKept);
  for (const std::string& failure : moved.failures) {
    if (notices) {
      *notices << ToQString(failure);
    } else {
      m_messages.Warn(this, ToQString(failure));
    }
  }
  if (moved.moved > 0) TellPasswordFallbackOnce();
  return moved.moved;
}

void CMainFrame::TellPasswordFallbackOnce() {
  if (!m_passwords->StoreIsFallback() || !TakeSecretFallbackNotice(m_profile)) return;
  m_messages.Show(this, ToQString(SecretFallbackNotice(FileSecretStore::DefaultPath())),
                  MessageBox::Icon::Information, MessageBox::Buttons::Ok, MessageBox::Answer::Ok);
}
