/*
 * Turns QtKeychain's asynchronous jobs into plain calls that return once the outcome is known.
 * Each method sets up a job with the service name and the key, passes it to RunToEnd and then
 * reads the result from the same job object. The calling thread goes on handling events while it
 * waits, so its other handlers can run before the call returns.
 */
#include "keychain_secret_store.h"

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QString>

#include "platform/code_page.h"
#include "platform/text.h"

namespace {

// Starts the job and returns once it has finished.
void RunToEnd(QKeychain::Job& job) {
  // The job is a local variable of the caller, which still reads its error and data after this
  // returns, so it must not delete itself on finishing.
  job.setAutoDelete(false);
  job.setInsecureFallback(false);  // our own fallback is a file of the user's alone
  QEventLoop loop;
  // Connected before start(), since a finish that went unheard would leave exec() waiting.
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

std::string Failure(const QKeychain::Job& job) {
  const char* what = nullptr;
  switch (job.error()) {
    case QKeychain::AccessDeniedByUser:
      what = "您拒绝了对密钥环的访问。";
      break;
    case QKeychain::AccessDenied:
      what = "密钥环拒绝了访问（可能已锁定）。";
      break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      what = "没有可用的密钥服务。";
      break;
    default:
      what = "密钥环出错。";
      break;
  }
  const std::string detail = job.errorString().toStdString();
  std::string text = Utf8ToAnsi(std::string("无法使用桌面的密钥环：") + what, true);
  if (!detail.empty()) text += Utf8ToAnsi("（" + detail + "）", true);
  return text;
}

}  // namespace

std::string KeychainSecretStore::Read(const std::string& key, std::string& secret, bool& found) {
  found = false;
  secret.clear();
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kKeychainServiceName));
  job.setKey(QString::fromStdString(key));
  RunToEnd(job);
  // A missing entry is a success with found still false, not an error to show.
  if (job.error() == QKeychain::EntryNotFound) return std::string();
  if (job.error() != QKeychain::NoError) return Failure(job);
  found = true;
  secret = job.textData().toStdString();
  return std::string();
}

std::string KeychainSecretStore::Write(const std::string& key, const std::string& secret) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(kKeychainServiceName));
  job.setKey(QString::fromStdString(key));
  job.setTextData(QString::fromStdString(secret));
  RunToEnd(job);
  return job.error() == QKeychain::NoError ? std::string() : Failure(job);
}

std::string KeychainSecretStore::Remove(const std::string& key) {
  QKeychain::DeletePasswordJob job(QString::fromLatin1(kKeychainServiceName));
  job.setKey(QString::fromStdString(key));
  RunToEnd(job);
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound)
    return std::string();
  return Failure(job);
}
