#pragma once

// The one web profile of the reader's browsers (the item pane and the separate window): kept in
// memory only, with the interceptor that keeps pages away from the user's files.

class CLocalFileInterceptor;
class QWebEngineProfile;

// Made on first use, owned by the application object; call on the user-interface thread.
QWebEngineProfile* BrowserProfile();
// The interceptor installed on BrowserProfile().
CLocalFileInterceptor* BrowserFileInterceptor();
