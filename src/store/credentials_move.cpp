#include "store/credentials_move.h"

#include "platform/code_page.h"
#include "platform/text.h"
#include "store/data_file_move.h"
#include "store/feed_address.h"

bool HasAddressCredentials(const ChannelEntries& entries) {
  AddressCredentials credentials;
  for (const ChannelEntry& entry : entries) {
    if (entry.bDeleted == 0 && SplitAddressCredentials(entry.strLink, credentials)) return true;
  }
  return false;
}

CredentialsMoved MoveCredentialsOut(ChannelEntries& entries, const KeepPassword& keep,
                                    bool dropWhenNotKept) {
  CredentialsMoved result;
  for (ChannelEntry& entry : entries) {
    AddressCredentials credentials;
    if (entry.bDeleted != 0 || !SplitAddressCredentials(entry.strLink, credentials)) continue;
    const std::string user = credentials.user.empty() ? entry.strUser : credentials.user;
    if (credentials.hasPassword && !user.empty()) {
      const std::string error = keep(credentials.bare, user, credentials.password);
      if (!error.empty()) {
        result.failures.push_back(Format(
            Utf8ToAnsi(
                dropWhenNotKept
                    ? "频道\"%s\"的密码无法保存：%s 地址中的密码没有留下，请在频道属性中重新填写。"
                    : "频道\"%s\"的地址中有密码，它无法移到密钥环：%s 地址暂时保持原样。",
                true)
                .c_str(),
            entry.strName.c_str(), error.c_str()));
        if (!dropWhenNotKept) continue;
      }
    }
    // The file goes first: a record never names an address whose file is elsewhere.
    const std::string moveError = MoveChannelDataFile(entry.strLink, credentials.bare);
    if (!moveError.empty() && !dropWhenNotKept) {
      result.failures.push_back(entry.strName + ": " + moveError);
      continue;
    }
    entry.strLink = credentials.bare;
    entry.strUser = user;
    ++result.moved;
  }
  return result;
}
