/*
 * Files a subscription made inside the account's group in the journal, under the category that the
 * last sync's stored tree gives for that group; any other group path returns empty text and
 * records nothing.
 */
#include "sync/sync_subscription.h"

#include "sync/sync_journal.h"
#include "sync/sync_state.h"
#include "sync/tree_mapping.h"

std::string RecordSubscriptionInto(const SyncAccount& account,
                                   const std::vector<std::string>& groupPath,
                                   const std::string& url) {
  if (account.empty()) return std::string();
  const std::string root = SyncGroupName(account);
  if (!InAccountGroup(groupPath, root)) return std::string();
  SyncState state;
  SyncState::Load(SyncStateKey(account), state);
  return RecordSyncedSubscribe(url, CategoryOfGroup(state.tree, groupPath, root));
}
