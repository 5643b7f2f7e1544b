#include "views/navigation_rules.h"

#include <QDir>

QString LowerAddress(const QUrl& url) { return url.toString().toLower(); }

bool IsFileInFolder(const QString& path, const QString& folder) {
  if (path.isEmpty() || folder.isEmpty()) return false;
  const QString file = QDir::cleanPath(path);
  QString dir = QDir::cleanPath(folder);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return file.startsWith(dir) && file.size() > dir.size();
}

bool IsScriptCloseAddress(const QUrl& url) {
  return url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0 &&
         LowerAddress(url).contains(QLatin1String("window.close"));
}

bool IsLocalPageUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
         scheme == QLatin1String("about");
}

NavigationVerdict ClassifyNavigation(const QUrl& url, bool byProgram, const QString& ownFolder) {
  const QString scheme = url.scheme().toLower();
  // A data: address is a page's content (the engine's way to show bytes handed to it), not an
  // address: its text mentioning window.close or ending in .xml decides nothing.
  if (scheme != QLatin1String("data")) {
    const QString lower = LowerAddress(url);
    if (lower.contains(QLatin1String("window.close"))) return NavigationVerdict::kCloseWindow;
    if (lower.endsWith(QLatin1String(".xml"))) return NavigationVerdict::kAddChannel;
  }

  if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
    return NavigationVerdict::kWebPage;
  if (LowerAddress(url) == QLatin1String("about:blank")) return NavigationVerdict::kLocalPage;
  if (scheme == QLatin1String("file")) {
    // The user may open a file of theirs by typing it; a page may only reach ours.
    if (byProgram || IsFileInFolder(url.toLocalFile(), ownFolder))
      return NavigationVerdict::kLocalPage;
    return NavigationVerdict::kRefuse;
  }
  if (scheme == QLatin1String("data") && byProgram) return NavigationVerdict::kLocalPage;
  return NavigationVerdict::kRefuse;
}
