#pragma once

// How the rest of the window reaches a browser: the item pane below the list and the separate
// browser window are both reached through this interface, so the list, the tree and their tests
// never start a web engine. Qt WebEngine is the real implementation (CHtmlFrame).

#include <QString>

class BrowserView {
 public:
  virtual ~BrowserView() = default;
  // Shows `url`: a page of ours ("file://..."), a web address, or "about:blank".
  virtual void NavigateUrl(const QString& url) = 0;
  // The separate window comes up and to the front; the item pane is always shown already.
  virtual void ActivateWindow() = 0;
};
