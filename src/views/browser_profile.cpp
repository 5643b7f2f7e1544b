#include "views/browser_profile.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "views/local_file_interceptor.h"

namespace {

QWebEngineProfile* g_profile = nullptr;
CLocalFileInterceptor* g_interceptor = nullptr;

void MakeProfile() {
  // No storage name: nothing of what pages leave (cookies, cache) reaches the disk.
  g_profile = new QWebEngineProfile(QCoreApplication::instance());
  g_interceptor = new CLocalFileInterceptor(g_profile);
  g_profile->setUrlRequestInterceptor(g_interceptor);
  // Latin text and dates of an item page in the interface's sans-serif family, beside its
  // Chinese, rather than the engine's serif default; pages are asked for in Chinese first.
  const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  g_profile->settings()->setFontFamily(QWebEngineSettings::StandardFont, family);
  g_profile->settings()->setFontFamily(QWebEngineSettings::SansSerifFont, family);
  g_profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9,en;q=0.5"));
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
