#!/bin/sh
# "openprojecturl" in vek under real X input: a patcher sends it at load for
# a project archive served over https from a loopback server whose
# self-signed certificate is the only one trusted (the system's certificate
# folder is replaced in a private mount namespace); the question about the
# download is answered "Open" with a click, the project is unpacked into
# the projects folder and its window opens. No browser is started.
# Prints one "ok"/"FAIL" line per step and ends with "done".
#   sh openprojecturl.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
mkdir -p Song/patchers www certs bin
cat > Song/Song.vekproj <<'DOC'
{"name": "Song", "autoorganize": 0, "contents": {"patchers": {"main.vekpat": {"kind": "patcher", "local": 1, "toplevel": 1}}}}
DOC
cat > Song/patchers/main.vekpat <<'DOC'
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "boxes": [], "lines": []}}
DOC
python3 -c "
import zipfile
with zipfile.ZipFile('www/Song.vekzip', 'w') as z:
    for n in ['Song/Song.vekproj', 'Song/patchers/main.vekpat']: z.write(n)"
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 > openssl.txt 2>&1
cp cert.pem certs/ca-certificates.crt
cat > serve.py <<'DOC'
import http.server, os, ssl, sys
s = http.server.HTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
c.load_cert_chain("cert.pem", "key.pem")
s.socket = c.wrap_socket(s.socket, server_side=True)
os.chdir("www")
print(s.server_address[1], flush=True)
s.serve_forever()
DOC
python3 serve.py > port.txt 2> served.txt &
server=$!
i=0
while [ ! -s port.txt ] && [ "$i" -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
port=$(cat port.txt)
check "the loopback server serves the archive" '[ -n "$port" ]'
printf '#!/bin/sh\necho "$@" >> "%s/xdg-open.txt"\n' "$WORK" > bin/xdg-open
chmod +x bin/xdg-open
cat > open.vekpat <<DOC
{"patcher": {"fileversion": 1, "rect": [100, 100, 400, 300], "boxes": [
 {"box": {"id": "lb", "vekclass": "newobj", "text": "loadbang", "patching_rect": [20, 20, 60, 22]}},
 {"box": {"id": "m", "vekclass": "message", "text": "; vek openprojecturl https://127.0.0.1:$port/Song.vekzip",
  "patching_rect": [20, 60, 300, 22]}}],
 "lines": [{"patchline": {"source": ["lb", 0], "destination": ["m", 0]}}]}}
DOC
PATH="$WORK/bin:$PATH" unshare -rm sh -c 'mount --bind "$1" /etc/ssl/certs && exec "$2" "$3"' sh \
    "$WORK/certs" "$VEK" "$WORK/open.vekpat" > "$WORK/out.txt" 2>&1 &
pid=$!
asked=$(win "you downloaded")
check "the download is fetched and the question asked" '[ -n "$asked" ]'
check "the server was asked for the archive" 'grep -q "GET /Song.vekzip" served.txt'
project=
if [ -n "$asked" ]; then
    # the question's "Open" button, left of "Cancel" at the foot of the question
    eval "$(xdotool getwindowgeometry --shell "$asked")"
    n=0
    while [ -z "$project" ] && [ "$n" -lt 5 ]; do
        xdotool mousemove "$((X + WIDTH * 39 / 100))" "$((Y + HEIGHT - 21))" click 1
        sleep 1
        project=$(xdotool search --onlyvisible --name "^Song$" 2> /dev/null | head -n 1)
        n=$((n + 1))
    done
fi
check "Open opens the downloaded project's window" '[ -n "$project" ]'
check "the project is unpacked into the projects folder" \
    '[ -n "$(find "$HOME" -path "*/Projects/Song/patchers/main.vekpat" 2> /dev/null)" ]'
check "no browser is started" '[ ! -s "$WORK/xdg-open.txt" ]'
kill "$server" 2> /dev/null
finish
