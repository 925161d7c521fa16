#!/usr/bin/env bash
# The exam server's board in a real browser (Debian's Chromium, headless,
# driven over its DevTools pipe): a simulated computer registers and
# answers, and the open page shows it within a second without reloading,
# then its grade; the JSON carries the fields the board promises; the
# examiner stops a sitting with its button (pressed twice) and the
# student's next message is refused; without --test the page says that the
# results are not verified. Every answer carries the page's security
# headers, a Host header that does not name the board is refused, a student
# and a computer named with markup show as those characters and run
# nothing, and a board with a token shows nothing and stops nothing without
# it. Skipped (exit 0 with a note) when Chromium is not installed.
source "$(dirname "$0")/common.bash" "$@"

chromium=$(command -v chromium || true)
if [ -z "$chromium" ]; then
  echo "chromium is not installed: skipped"
  exit 0
fi
examd=$build/server/quizdesk-examd
sim=$build/tests/exam_sim
source "$src/scripts/examd-start.bash"
server_pid=
stop_server() {
  examd_stop "$server_pid"
  server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT

hostile='<img src=x onerror=window.pwned=1>'
printf '%s\n' "Бондар Т." "Коваль І." "$hostile" >"$work/names.txt"
"$tool" roster "$work/names.txt" -o "$work/students.dbf" >/dev/null

examd_start "$work/server" "$examd" serve --port 0 --listen 127.0.0.1 --http 127.0.0.1:0 \
  --roster "$work/students.dbf" --db "$work/exam.sqlite" --name lab-1 ||
  { fail "the server did not start"; finish; }
server_pid=$examd_pid
port=$examd_port
board=$examd_board

# The JSON of one sitting carries every promised field.
"$sim" --port "$port" --host pc-7 --name "Коваль І." reg >/dev/null
curl_json=$(perl -MIO::Socket::INET -e '
  my ($host, $port) = $ARGV[0] =~ m{http://([^:/]+):(\d+)};
  my $s = IO::Socket::INET->new(PeerAddr => $host, PeerPort => $port, Timeout => 5) or die;
  print $s "GET /api/sittings HTTP/1.1\r\nHost: $host:$port\r\nConnection: close\r\n\r\n";
  my $head = ""; while (my $l = <$s>) { last if $l eq "\r\n"; $head .= $l; }
  my ($len) = $head =~ /content-length:\s*(\d+)/i;
  read($s, my $body, $len // 0); print $body;' "$board")
for key in student computer address state answered lastRight score percent grade started lastSeen; do
  grep -q "\"$key\":" <<<"$curl_json" || fail "/api/sittings has no $key: $curl_json"
done

row='[...document.querySelectorAll("#sittings tbody tr")].find(r => r.dataset.student === "Бондар Т.")'
koval='[...document.querySelectorAll("#sittings tbody tr")].find(r => r.dataset.student === "Коваль І.")'
press="(() => { const r = $koval; const b = r && r.querySelector('button.stop'); if (b) b.click(); return !!b; })()"
perl "$src/tests/support/cdp_drive.pl" "$chromium" "$work/profile" \
  >"$work/drive.out" 2>"$work/drive.err" <<EOF || fail "board: $(cat "$work/drive.err")"
open $board
expect 5000 document.querySelectorAll("#sittings tbody tr").length === 1
run "$sim" --port "$port" --host pc-1 --name "Бондар Т." reg progress:1:2:1 | tr '\n' ' ' | grep -qx 'code 0 code 0 '
expect 1000 (() => { const r = $row; return !!r && r.querySelector(".state").textContent === "question 1 answered" && r.className === "answering"; })()
run "$sim" --port "$port" --host pc-1 --name "Бондар Т." final:83:Добре | grep -qx 'code 0'
expect 1000 (() => { const r = $row; return !!r && r.className === "finished" && r.querySelector(".score").textContent === "83% Добре"; })()
expect 3000 !document.getElementById("unverified").hidden
expect 3000 $press
expect 3000 (() => { const r = $koval; return !!r && r.querySelector("button.stop").textContent === "Stop Коваль І.?"; })()
expect 3000 $press
expect 3000 (() => { const r = $koval; return !!r && r.className === "stopped" && !r.querySelector("button.stop"); })()
run "$sim" --port "$port" --host pc-7 --name "Коваль І." progress:1:1:1 | grep -qx 'code -1'
EOF
cat "$work/drive.out"

# http_get URL HOST [HEADER...]: the raw answer (status line, headers, body)
# to a GET (or $method) with that Host header.
http_get() {
  METHOD=${method:-GET} perl -MIO::Socket::INET -e '
    my ($url, $host, @extra) = @ARGV;
    my ($addr, $port, $path) = $url =~ m{^http://([^/]+):(\d+)(/.*)?$};
    my $s = IO::Socket::INET->new(PeerAddr => $addr, PeerPort => $port, Timeout => 5) or die;
    print $s "$ENV{METHOD} " . ($path // "/") . " HTTP/1.1\r\nHost: $host\r\nConnection: close\r\n";
    print $s "$_\r\n" for @extra;
    print $s "\r\n";
    # The server keeps the connection: read the head, then its body.
    alarm 10;
    my $head = ""; while (my $l = <$s>) { $head .= $l; last if $l eq "\r\n"; }
    my ($len) = $head =~ /content-length:\s*(\d+)/i;
    my $body = ""; read($s, $body, $len) if $len;
    print $head, $body;' "$@"
}
status_of() { head -1 | sed 's/^HTTP\/1.1 \([0-9]*\).*/\1/'; }
body_of() { sed '1,/^\r$/d'; }

# --- Headers on every answer, whatever the path and the verdict.
hostport=${board#http://}
hostport=${hostport%/}
for path in / /board.js /board.css /api/sittings /api/incidents /export/sittings.csv /nothing; do
  answer=$(http_get "$board${path#/}" "$hostport")
  for h in "Content-Security-Policy: default-src 'none'; script-src 'self'" "frame-ancestors 'none'" \
    "X-Content-Type-Options: nosniff"; do
    grep -qiF "$h" <<<"$answer" || fail "$path: no '$h' in: $(head -12 <<<"$answer")"
  done
  if grep -i '^content-security-policy' <<<"$answer" | grep -q "unsafe-inline"; then
    fail "$path: the policy allows inline script"
  fi
done
if grep -q '<script>\|<style>\| on[a-z]*=' "$src/server/board/index.html"; then
  fail "the board's page has inline script or style"
fi
# A name that rebinds to this machine (DNS rebinding) is not the board.
for host in "evil.example:${hostport##*:}" "evil.example" ""; do
  answer=$(http_get "${board}api/sittings" "$host")
  [ "$(status_of <<<"$answer")" = 421 ] || fail "Host '$host': $(head -1 <<<"$answer")"
  if grep -q "Бондар" <<<"$answer"; then fail "Host '$host': the sittings were shown"; fi
done
[ "$(http_get "${board}api/sittings" "localhost:${hostport##*:}" | status_of)" = 200 ] ||
  fail "localhost is refused on loopback"

# --- A hostile student on a hostile computer: text, never markup.
"$sim" --port "$port" --host '<script>window.pwned=2</script>' --name "$hostile" reg |
  grep -qx 'code 0' || fail "the hostile name was not admitted"
perl "$src/tests/support/cdp_drive.pl" "$chromium" "$work/profile2" \
  >"$work/drive2.out" 2>"$work/drive2.err" <<EOF || fail "hostile name: $(cat "$work/drive2.err")"
open $board
expect 5000 [...document.querySelectorAll("#sittings tbody tr td:nth-child(2)")].some(td => td.textContent === "$hostile")
expect 1000 [...document.querySelectorAll("#sittings tbody tr td:nth-child(1)")].some(td => td.textContent === "<script>window.pwned=2</script>")
expect 1000 document.querySelectorAll("#sittings img, #sittings script").length === 0 && window.pwned === undefined
EOF
cat "$work/drive2.out"
stop_server

# --- A board with a token: nothing without it, everything with it.
printf 'a-token-chosen-by-the-examiner\n' >"$work/token"
chmod 600 "$work/token"
"$examd" serve --port 0 --listen 127.0.0.1 --http 127.0.0.1:0 --roster "$work/students.dbf" \
  --db "$work/exam.sqlite" --name lab-1 --board-token-file "$work/token" \
  >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q 'board on' "$work/server.out" 2>/dev/null && break
  sleep 0.05
done
url=$(sed -n 's/.*board on \(http:[^ ]*\)$/\1/p' "$work/server.out")
[ "$url" = "${url%%\?*}?token=a-token-chosen-by-the-examiner" ] || fail "start-up line: $(cat "$work/server.out")"
board=${url%%\?*}
hostport=${board#http://}
hostport=${hostport%/}
for path in / /board.js /api/sittings /api/incidents /export/sittings.csv /export/answers.csv \
  /export/sittings.xlsx "/?token=wrong"; do
  answer=$(http_get "$board${path#/}" "$hostport")
  [ "$(status_of <<<"$answer")" = 401 ] || fail "$path without the token: $(head -1 <<<"$answer")"
  [ -z "$(body_of <<<"$answer")" ] || fail "$path without the token shows: $(body_of <<<"$answer" | head -3)"
  grep -qi "^X-Content-Type-Options: nosniff" <<<"$answer" || fail "$path: a 401 without nosniff"
done
# The stop is a write: the token is asked for it as for everything else.
answer=$(method=POST http_get "${board}api/stop?student=%D0%91%D0%BE%D0%BD%D0%B4%D0%B0%D1%80%20%D0%A2." \
  "$hostport" "X-QuizDesk-Board: stop" "Content-Length: 0")
[ "$(status_of <<<"$answer")" = 401 ] || fail "a stop without the token: $(head -1 <<<"$answer")"
answer=$(method=POST http_get "${board}api/stop?student=x" "$hostport" "Content-Length: 0" \
  "Authorization: Bearer a-token-chosen-by-the-examiner")
[ "$(status_of <<<"$answer")" = 403 ] || fail "a stop without the board's header: $(head -1 <<<"$answer")"
answer=$(http_get "${board}api/sittings" "$hostport" "Authorization: Bearer a-token-chosen-by-the-examiner")
{ [ "$(status_of <<<"$answer")" = 200 ] && grep -q "Бондар" <<<"$answer"; } ||
  fail "the token as a bearer: $(head -1 <<<"$answer")"
answer=$(http_get "$url" "$hostport")
grep -qi "^Set-Cookie: quizdesk_board=a-token-chosen-by-the-examiner; Path=/; HttpOnly; SameSite=Strict" <<<"$answer" ||
  fail "the page opened with the token sets no cookie: $(head -12 <<<"$answer")"
perl "$src/tests/support/cdp_drive.pl" "$chromium" "$work/profile3" \
  >"$work/drive3.out" 2>"$work/drive3.err" <<EOF || fail "token board: $(cat "$work/drive3.err")"
open $board
expect 3000 document.readyState === "complete" && document.querySelectorAll("#sittings").length === 0
open $url
expect 5000 document.querySelectorAll("#sittings tbody tr").length === 3
expect 1000 window.pwned === undefined
EOF
cat "$work/drive3.out"
finish

