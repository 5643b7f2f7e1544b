#include "views/browser_profile.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

#include "views/local_file_interceptor.h"

namespace {

QWebEngineProfile* g_profile = nullptr;
CLocalFileInterceptor* g_interceptor = nullptr;

void MakeProfile() {
  // No storage name: nothing of what pages leave (cookies, cache) reaches the disk.
  g_profile = new QWebEngineProfile(QCoreApplication::instance());
  g_interceptor = new CLocalFileInterceptor(g_profile);
  g_profile->setUrlRequestInterceptor(g_interceptor);
  QObject::connect(g_profile, &QObject::destroyed, [] {
    g_profile = nullptr;
    g_interceptor = nullptr;
  });
}

}  // namespace

QWebEngineProfile* BrowserProfile() {
  if (!g_profile) MakeProfile();
  return g_profile;
}

CLocalFileInterceptor* BrowserFileInterceptor() {
  BrowserProfile();
  return g_interceptor;
}
