// CRssDoc::Load: the one entry point that turns an address into a document, from given feed
// text, from the channel's data file, or from the network when the channel has no file yet.

#include "fetch/download.h"
#include "fetch/http_status.h"
#include "platform/paths.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"

std::string CRssDoc::Load(const std::string& url, const std::string& text, int maxItems) {
  return Load(url, std::string(text), maxItems);
}

std::string CRssDoc::Load(const std::string& url, std::string&& text, int maxItems) {
  return Load(url, std::move(text), maxItems, std::string());
}

std::string CRssDoc::Load(const std::string& url, std::string&& text, int maxItems,
                          const std::string& contentType) {
  m_strUrl = url;
  m_nMaxItems = maxItems;
  if (!text.empty()) return Parse(std::move(text), contentType);

  const std::string path = DataFilePath(url);
  if (FileExists(path)) return ReadDataFile(path);

  std::string downloaded;
  DownloadAnswer answer;
  if (!DownloadUrl(url, downloaded, nullptr, DownloadRequest(), answer)) {
    return store_texts::ConnectFailed();
  }
  // An error page is no feed, even one whose body is a feed.
  if (IsFailingStatus(answer.status)) return HttpStatusFailure(answer.status);
  if (!downloaded.empty()) return Parse(std::move(downloaded), answer.contentType);
  return ReadDataFile(path);
}
