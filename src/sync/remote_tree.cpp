/*
 * Finds a feed or category by scanning for its id; the pointer aims into the tree's own list.
 */
#include "sync/sync_service.h"

const RemoteFeed* RemoteTree::FindFeed(int id) const {
  for (const RemoteFeed& feed : feeds) {
    if (feed.id == id) return &feed;
  }
  return nullptr;
}

const RemoteCategory* RemoteTree::FindCategory(int id) const {
  for (const RemoteCategory& category : categories) {
    if (category.id == id) return &category;
  }
  return nullptr;
}
