#pragma once

// What a browser frame does with an address it is asked to show, decided by the address alone,
// never by the way it was reached: pages of ours and other local pages are shown without script
// and without the user's other files; web pages behave as web pages; anything else is refused.

#include <QString>
#include <QUrl>

enum class NavigationVerdict {
  kWebPage,      // http or https: the profile's own settings
  kLocalPage,    // file:, data: or about:blank: no script, no other local files
  kRefuse,       // not shown
  kCloseWindow,  // the address holds "window.close": the frame closes or blanks itself
  kAddChannel,   // the address ends in ".xml": offered as a channel, not shown
};

// `url` as the engine reports it. `byProgram` is true when the reader or the user's typing
// asked for the address (and for reloads and history steps of such pages); false for what a
// page asked for (links, forms, redirects, scripts). A page may reach local files only inside
// `ownFolder` (the folder of the reader's pages); about:blank is always allowed; data: only
// when asked by the program.
NavigationVerdict ClassifyNavigation(const QUrl& url, bool byProgram, const QString& ownFolder);

// The address as the before-navigation rules read it: lower case.
QString LowerAddress(const QUrl& url);

// True when `path` names something inside `folder` (or in a folder below it) once "." and ".."
// are resolved. Both are absolute local paths; a trailing '/' on the folder does not matter.
bool IsFileInFolder(const QString& path, const QString& folder);

// True for a javascript: address that holds "window.close" (any case).
bool IsScriptCloseAddress(const QUrl& url);

// True for the schemes that load without script: file, data, about.
bool IsLocalPageUrl(const QUrl& url);
