"""The forward proxy of the fake attendance services: CONNECT tunnels and
absolute-URI requests to this host only, with optional Basic authentication;
each request is logged to proxy.log through the services' State."""

import base64
import datetime
import http.client
import http.server
import select
import socket
import sys
import urllib.parse


def log_time():
    """Now, as the logs give it: local time with its offset, to the millisecond."""
    return datetime.datetime.now().astimezone().isoformat(timespec="milliseconds")


class ProxyHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HxFakeProxy/1"
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("proxy: %s %s\n" % (log_time(), fmt % args))

    def authenticated(self):
        """The user that authenticated, "" when none is required, None after a 407."""
        if not self.server.auth:
            return ""
        header = self.headers.get("Proxy-Authorization", "")
        if header.startswith("Basic "):
            try:
                given = base64.b64decode(header[6:]).decode("utf-8")
            except ValueError:
                given = None
            if given == self.server.auth:
                return given.split(":", 1)[0]
        self.server.state.log_proxy({"method": self.command, "target": self.path, "user": None,
                                     "status": 407})
        self.send_response(407)
        self.send_header("Proxy-Authenticate", 'Basic realm="hx-sim"')
        self.send_header("Content-Length", "0")
        self.end_headers()
        return None

    def local_target(self, host):
        if host not in ("127.0.0.1", "localhost"):
            self.server.state.log_proxy({"method": self.command, "target": self.path, "user": None,
                                         "status": 403})
            self.send_response(403)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return False
        return True

    def do_CONNECT(self):
        host, _, port = self.path.rpartition(":")
        user = self.authenticated()
        if user is None or not self.local_target(host):
            return
        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            self.send_response(502)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.server.state.log_proxy({"method": "CONNECT", "target": self.path, "user": user or None,
                                     "status": 200})
        self.send_response(200, "Connection established")
        self.end_headers()
        self.close_connection = True
        upstream.settimeout(None)
        self.relay(self.connection, upstream)

    def relay(self, a, b):
        sockets = [a, b]
        try:
            while not self.server.stopping.is_set():
                ready, _, _ = select.select(sockets, [], [], 0.2)
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (b if s is a else a).sendall(data)
        except OSError:
            return
        finally:
            b.close()

    def forward(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        user = self.authenticated()
        if user is None:
            return
        target = urllib.parse.urlsplit(self.path)
        if target.scheme != "http" or not self.local_target(target.hostname or ""):
            return
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() not in ("proxy-authorization", "proxy-connection", "connection",
                                        "keep-alive", "content-length")}
        self.server.state.log_proxy({"method": self.command, "target": self.path, "user": user or None,
                                     "status": 200})
        conn = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=600)
        try:
            path = target.path + ("?" + target.query if target.query else "")
            conn.request(self.command, path or "/", body=body, headers=headers)
            response = conn.getresponse()
            data = response.read()
        except (OSError, http.client.HTTPException):
            self.send_response(502)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        finally:
            conn.close()
        self.send_response(response.status)
        for k, v in response.getheaders():
            if k.lower() not in ("content-length", "connection", "keep-alive", "transfer-encoding"):
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    do_GET = forward
    do_POST = forward
    do_PUT = forward


class ProxyServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, state, auth, verbose, stopping):
        self.state = state
        self.auth = auth
        self.verbose = verbose
        self.stopping = stopping
        super().__init__(("127.0.0.1", port), ProxyHandler)
