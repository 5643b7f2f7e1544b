/*
 * Refuses a page's requests for local files unless the page is itself local and the file passes
 * the check against that page's folder; each refusal is also signalled.
 */
#include "views/local_file_interceptor.h"

#include <QFileInfo>

#include "views/navigation_rules.h"

CLocalFileInterceptor::CLocalFileInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

bool CLocalFileInterceptor::IsAllowed(const QUrl& request, const QUrl& firstParty, bool isPage) {
  if (!request.isLocalFile()) return true;
  // Which pages may open is the navigation rules' business.
  if (isPage) return true;
  // An empty first party is not a local file either, so it is refused too.
  if (!firstParty.isLocalFile()) return false;
  // For a page /a/b/p.html the folder passed is /a/b, without a closing slash.
  return IsFileInFolder(request.toLocalFile(), QFileInfo(firstParty.toLocalFile()).path());
}

void CLocalFileInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool isPage = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
  if (IsAllowed(info.requestUrl(), info.firstPartyUrl(), isPage)) return;
  info.block(true);
  emit requestRefused(info.requestUrl());
}
