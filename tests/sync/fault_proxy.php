<?php
// The throwaway tt-rss's router (php -S ... router.php): requests under /fault/<mode>/api/ reach
// the real tt-rss API through a proxy that answers as a broken or hostile server would; every
// other request goes to tt-rss itself.
//   html            a web page instead of JSON (a wrong address, a login portal)
//   truncated       an answer cut short of its announced length
//   huge            an endless-looking answer, 3 MB, no length announced
//   text-ids        headline ids that are not numbers
//   unknown-feed    a headline of a feed the account does not have
//   expire-once     the user's session "expires" once, at its first call after a login
//   expire-always   every session "expires" at once
//   stall-<op>-<tag> the request <op> waits: log/stalled-<tag> says it does; it goes on to the
//                   server once log/release-<tag> exists, or ends when the client is gone (at
//                   most after 60 s)
//   notfound        404 with a web page (a wrong folder)
//   moved           301 to the https address (a server that moved)
//   basic-auth      HTTP authentication in front, user "gate", password "gate-pw"
//   user            the mode named in log/mode-<login> for the session's user (none: the
//                   server as it is), so a test changes its server's behaviour between two
//                   syncs of one account
$path = parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH);
if (!preg_match('#^/fault/([a-z0-9_-]+)/api/?$#', $path, $m)) return false;
$mode = $m[1];
$body = file_get_contents('php://input');
$request = json_decode($body, true);
$op = strtolower($request['op'] ?? '');
$log = dirname(__DIR__) . '/log';
$sid = preg_replace('/[^A-Za-z0-9,-]/', '', $request['sid'] ?? '');
$login = preg_replace('/[^A-Za-z0-9_]/', '', $request['user'] ?? '');
if ($mode == 'user') {
  if ($op != 'login' && $sid != '' && file_exists("$log/sid-$sid")) $login = file_get_contents("$log/sid-$sid");
  $mode = file_exists("$log/mode-$login") ? trim(file_get_contents("$log/mode-$login")) : 'none';
}

function answer($text) { header('Content-Type: text/json'); echo $text; exit; }
function not_logged_in() {
  answer(json_encode(['seq' => 0, 'status' => 1, 'content' => ['error' => 'NOT_LOGGED_IN']]));
}

switch ($mode) {
  case 'notfound':
    http_response_code(404);
    header('Content-Type: text/html');
    echo "<html><body><h1>Not Found</h1></body></html>";
    exit;
  case 'moved':
    http_response_code(301);
    header('Location: https://' . $_SERVER['HTTP_HOST'] . '/tt-rss/api/');
    exit;
  case 'basic-auth':
    if (($_SERVER['PHP_AUTH_USER'] ?? '') != 'gate' || ($_SERVER['PHP_AUTH_PW'] ?? '') != 'gate-pw') {
      http_response_code(401);
      header('WWW-Authenticate: Basic realm="tt-rss"');
      echo "<html><body>401 Authorization Required</body></html>";
      exit;
    }
    break;
  case 'html':
    header('Content-Type: text/html');
    echo "<!DOCTYPE html><html><head><title>Welcome</title></head><body>It works!</body></html>";
    exit;
  case 'truncated':
    header('Content-Type: text/json');
    header('Content-Length: 4000');
    echo '{"seq":0,"status":0,"content":{"session_id":"abc';
    flush();
    exit;
  case 'huge':
    header('Content-Type: text/json');
    echo '{"seq":0,"status":0,"content":{"session_id":"';
    for ($i = 0; $i < 3 * 1024; $i++) { echo str_repeat('a', 1024); flush(); }
    echo '"}}';
    exit;
  case 'expire-always':
    if ($op != 'login') not_logged_in();
    break;
  case 'expire-once':
    if ($op != 'login' && $login != '' && !file_exists("$log/expired-$login")) {
      touch("$log/expired-$login");
      not_logged_in();
    }
    break;
}
if (preg_match('/^stall-([a-z]+)-([a-z0-9_]+)$/', $mode, $s) && $op == $s[1]) {
  touch("$log/stalled-$s[2]");
  // Nothing is sent while waiting, so a release still answers with a clean body; a client that
  // went away is seen when the wait ends.
  for ($i = 0; $i < 600 && !file_exists("$log/release-$s[2]"); $i++) usleep(100000);
  if (!file_exists("$log/release-$s[2]")) exit;
}

$context = stream_context_create(['http' => ['method' => 'POST', 'content' => $body,
    'header' => "Content-Type: application/json\r\n", 'ignore_errors' => true]]);
$real = file_get_contents('http://' . $_SERVER['HTTP_HOST'] . '/tt-rss/api/', false, $context);
$reply = json_decode($real, true);
if ($op == 'login' && $login != '' && isset($reply['content']['session_id']))
  file_put_contents("$log/sid-" . preg_replace('/[^A-Za-z0-9,-]/', '', $reply['content']['session_id']), $login);
if ($op == 'getheadlines' && is_array($reply['content'] ?? null) && count($reply['content']) > 0) {
  if ($mode == 'text-ids') {
    foreach ($reply['content'] as &$row) $row['id'] = 'x' . $row['id'];
    unset($row);
  }
  if ($mode == 'unknown-feed') $reply['content'][0]['feed_id'] = 99999;
  $real = json_encode($reply);
}
answer($real);
