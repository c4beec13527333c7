# A loopback web server for the web view's tests: serves a folder on
# 127.0.0.1 at a free port, which it writes to a file once it listens.
#   python3 server.py FOLDER PORTFILE
import functools
import http.server
import sys

handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
with open(sys.argv[2] + '.tmp', 'w') as f:
    f.write(str(httpd.server_address[1]))
import os
os.rename(sys.argv[2] + '.tmp', sys.argv[2])
httpd.serve_forever()
