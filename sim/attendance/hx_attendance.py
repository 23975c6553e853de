#!/usr/bin/env python3
"""Fake attendance services for the terminal's cloud tests and the simulator.

One process serves, on 127.0.0.1 only:
  - the SOAP service of Cloud mode at /hvcloud/WebService (operation named by
    the SOAPAction header and the operation element: GetTokenSeed,
    PutStampRaw, PutUserIDm, PutHalvernInfo, GetHalvernDataUpdateTime,
    GetHalvernUser, GetGroupMaster, GetHalvernPanel, GetHalvernChime,
    GetHalvernShift, GetKinkuMaster, GetHalvernShoukai, GetHalvernAlert,
    GetHalvernBulletin, GetHalvernSetting, GetCommCycle, GetServiceName,
    GetFirmwareVersion, GetFirmwareFile);
  - the JSON service of Velto mode below /api/communication/ (operation named
    by the path without slashes: getToken, releaseToken, putStamp, putUserIDm,
    putHalvernInfo, getHalvernDataUpdateTime, getHalvernUser, getHalvernGroup,
    getHalvernPanel, getHalvernBulletin, getHalvernUnyou, getHalvernChime,
    getHalvernAlert, getHalvernCommCycle, getServiceName,
    getHalvernFirmwareInfo, getHalvernShoukai, getHalvernShift,
    getMsKinkuThumbnail; "//putStamp" and "/putStamp" alike);
  - files at /files/<name> (operation "file"): firm.bin is the firmware
    image, any other name gives ?size=N bytes (byte i is i % 251);
over plain http, over https with the certificate given, or both; and, when
asked, a small HTTP proxy (CONNECT tunnels and absolute-URI requests, only
towards 127.0.0.1) with optional Basic authentication.

Replies. Without a script every operation is accepted and served from the
master data (master.json beside this file, or --data). A script gives an
operation one-shot replies, used in order, and a default reply used once the
one-shot replies are used up. A reply is a JSON object:
  {"action": "accept"}                       the normal reply
  {"action": "accept", "set": {...}, "omit": ["seed"]}
                                             the normal reply with top-level
                                             elements (SOAP) or members (JSON)
                                             replaced, added or left out
  {"action": "reject", "result": -3}         result code only
  {"action": "status", "status": 500}        an HTTP error status (body optional)
  {"action": "malformed"}                    status 200 with a broken body
  {"action": "raw", "status": 200, "content_type": "...", "body": "..."}
  {"action": "silence"}                      reads the request, never answers
  {"action": "drop", "after_bytes": 20}      announces the whole normal reply,
                                             sends that many bytes, closes
  {"action": "truncated", "after_bytes": 300}
                                             status 200 with the normal reply
                                             cut after that many bytes (half
                                             when not given), announced with
                                             the cut length: a whole HTTP reply
                                             whose document breaks off
  {"action": "trickle", "chunk": 8, "interval_ms": 100, "stall_after": 64}
                                             the normal reply (or "body") in
                                             slow pieces, going silent after
                                             stall_after bytes when given
  {"action": "oversized", "size": 67108864, "announce": true}
                                             status 200 and that many filler
                                             bytes, sent as fast as the client
                                             takes them, with their length
                                             announced or (announce false)
                                             ended by closing the connection
Any reply may carry "delay_ms" (wait before answering) and "body".

Velto settings and chimes: an entry of "settings" or "chimes" in the master
data may carry its own "update_time" (yyyyMMddhhmmss); without one it has
the data's update time.

Tokens. GetTokenSeed hands out a fresh seed (or the one a script sets with
"set": {"seed": ...}); a later operation's token is checked against
MD5(token parameter + that seed) (the seed is then used up);
getToken hands out a token that stays valid until releaseToken. Every request
log entry says whether its token was good ("token_ok": true, false, or null
when there was nothing to check). With check_token on, a bad token is
answered with result -101 (SOAP) or -1101 (JSON, token expired).

Control. With --control, the process reads one JSON command per line on
standard input and answers each with one line {"ack": id, "ok": true} on
standard output:
  {"id": 1, "cmd": "script", "operation": "PutStampRaw", "replies": [...]}
  {"id": 2, "cmd": "default", "operation": "GetTokenSeed", "reply": {...}}
  {"id": 3, "cmd": "clear", "operation": "PutStampRaw"}   (no operation: all)
  {"id": 4, "cmd": "data", "set": {"users": [...]}}
  {"id": 5, "cmd": "check_token", "value": true}
  {"id": 6, "cmd": "clear_log"}
  {"id": 7, "cmd": "ping"}
With --exit-on-eof the process ends when standard input closes (tests), so a
crashed test leaves no server behind. A script file (--script) holds
{"check_token": bool, "data": {...}, "operations": {"Op": {"once": [...],
"default": {...}}}}.

Logs, in --state-dir, one JSON object per line, written before the reply;
each entry's "time" is when it was written (local time with its offset, to
the millisecond, e.g. "2026-04-01T08:30:00.125+09:00"):
  requests.log  seq, time, service (cloud, velto, file, other), scheme, tls_version,
                method, path, operation, headers, body, fields (the SOAP
                operation's children or the JSON body), problems, token_ok,
                reply (the action used)
  proxy.log     time, method, target, user (the proxy user that authenticated), status
  ports.json    {"http": port, "https": port, "proxy": port}, once listening
The first line on standard output is the same as ports.json plus "ready".

With --write-params ROOT the process writes ROOT/HVX/var/cloud.param and
ROOT/HVX/var/velto.param (service URL, client key, token parameter), pointing
the terminal at this process (https when served, else http).
"""

import argparse
import base64
import collections
import datetime
import hashlib
import http.server
import json
import os
import secrets
import select
import signal
import socket
import ssl
import sys
import threading
import time
import urllib.parse
import xml.etree.ElementTree as ET

from xml.sax.saxutils import escape

from attendance_proxy import ProxyServer, log_time

CLOUD_PATH = "/hvcloud/WebService"
VELTO_PREFIX = "/api/communication/"
SOAP_NS = "http://schemas.xmlsoap.org/soap/envelope/"
BAD_TOKEN_CLOUD = "-101"
BAD_TOKEN_VELTO = -1101
HERE = os.path.dirname(os.path.abspath(__file__))

CLOUD_KINDS = [1, 2, 3, 4, 5, 6, 8, 9, 10]
VELTO_KINDS = [33, 36, 37, 39, 40, 41, 44, 47]


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def element_value(element, below_operation):
    """A leaf as its text; an element whose children all share one name (below
    the operation element) as a list; any other element as a dict, in which a
    repeated name holds a list."""
    children = list(element)
    if not children:
        return element.text or ""
    names = [local_name(c.tag) for c in children]
    if below_operation and len(set(names)) == 1:
        return [element_value(c, True) for c in children]
    result = {}
    repeated = set()
    for c in children:
        name = local_name(c.tag)
        value = element_value(c, True)
        if name not in result:
            result[name] = value
            continue
        if name not in repeated:
            result[name] = [result[name]]
            repeated.add(name)
        result[name].append(value)
    return result


def pattern_bytes(size):
    return bytes(i % 251 for i in range(size))


def velto_time(cloud_time):
    return cloud_time.replace("-", "").replace(" ", "").replace(":", "")


class State:
    def __init__(self, args):
        self.lock = threading.Lock()
        self.state_dir = args.state_dir
        os.makedirs(self.state_dir, exist_ok=True)
        with open(args.data, encoding="utf-8") as f:
            self.data = json.load(f)
        self.token_param = args.token_param
        self.check_token = False
        self.scripts = collections.defaultdict(lambda: {"once": collections.deque(), "default": None})
        self.last_seed = None
        self.velto_tokens = set()
        self.seq = 0
        self.ports = {}
        self.request_log = open(os.path.join(self.state_dir, "requests.log"), "a", encoding="utf-8")
        self.proxy_log = open(os.path.join(self.state_dir, "proxy.log"), "a", encoding="utf-8")
        if args.script:
            with open(args.script, encoding="utf-8") as f:
                self.load_script(json.load(f))

    # -- scripts -----------------------------------------------------------

    def load_script(self, script):
        with self.lock:
            self.check_token = bool(script.get("check_token", False))
            self.data.update(script.get("data", {}))
            for op, entry in script.get("operations", {}).items():
                self.scripts[op]["once"].extend(entry.get("once", []))
                if "default" in entry:
                    self.scripts[op]["default"] = entry["default"]

    def command(self, cmd):
        kind = cmd.get("cmd")
        with self.lock:
            if kind == "script":
                self.scripts[cmd["operation"]]["once"].extend(cmd.get("replies", []))
            elif kind == "default":
                self.scripts[cmd["operation"]]["default"] = cmd.get("reply")
            elif kind == "clear":
                if cmd.get("operation"):
                    self.scripts.pop(cmd["operation"], None)
                else:
                    self.scripts.clear()
            elif kind == "data":
                self.data.update(cmd.get("set", {}))
            elif kind == "check_token":
                self.check_token = bool(cmd.get("value"))
            elif kind == "clear_log":
                for f in (self.request_log, self.proxy_log):
                    f.seek(0)
                    f.truncate()
                    f.flush()
            elif kind == "ping":
                pass
            else:
                raise ValueError("unknown command %r" % kind)

    def take_reply(self, operation):
        with self.lock:
            script = self.scripts.get(operation)
            if script:
                if script["once"]:
                    return dict(script["once"].popleft())
                if script["default"] is not None:
                    return dict(script["default"])
        return None

    # -- logs --------------------------------------------------------------

    def log_request(self, entry):
        with self.lock:
            self.seq += 1
            entry["seq"] = self.seq
            entry["time"] = log_time()
            self.request_log.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.request_log.flush()

    def log_proxy(self, entry):
        with self.lock:
            entry["time"] = log_time()
            self.proxy_log.write(json.dumps(entry, ensure_ascii=False) + "\n")
            self.proxy_log.flush()

    # -- requests ----------------------------------------------------------

    def describe(self, scheme, method, raw_path, headers, body):
        """What arrived: service, operation, parsed fields and problems."""
        path = urllib.parse.urlsplit(raw_path).path
        entry = {
            "scheme": scheme,
            "method": method,
            "path": raw_path,
            "headers": {k: v for k, v in headers.items()},
            "body": body.decode("utf-8", "replace"),
            "fields": None,
            "problems": [],
            "token_ok": None,
        }
        if path.rstrip("/") == CLOUD_PATH:
            entry["service"] = "cloud"
            self.describe_cloud(entry, headers, body)
        elif path.startswith(VELTO_PREFIX):
            entry["service"] = "velto"
            entry["operation"] = path[len(VELTO_PREFIX):].strip("/")
            self.describe_velto(entry, headers, body)
        elif path.startswith("/files/"):
            entry["service"] = "file"
            entry["operation"] = "file"
        else:
            entry["service"] = "other"
            entry["operation"] = path
        return entry

    def describe_cloud(self, entry, headers, body):
        problems = entry["problems"]
        if entry["method"] != "POST":
            problems.append("not a POST")
        if headers.get("Content-Type", "") != "text/xml; charset=utf-8":
            problems.append("Content-Type is not text/xml; charset=utf-8")
        action = headers.get("SOAPAction")
        action_op = None
        if action is None:
            problems.append("no SOAPAction header")
        else:
            if not (len(action) >= 2 and action.startswith('"') and action.endswith('"')):
                problems.append("SOAPAction is not in double quotes")
            action_op = action.strip('"').rsplit("/", 1)[-1]
        body_op = None
        try:
            root = ET.fromstring(body)
            soap_body = root.find("{%s}Body" % SOAP_NS)
            operation = list(soap_body)[0] if soap_body is not None and len(soap_body) else None
            if operation is None:
                problems.append("no operation element in soap:Body")
            else:
                body_op = local_name(operation.tag)
                fields = {}
                for child in operation:
                    fields[local_name(child.tag)] = element_value(child, True)
                entry["fields"] = fields
                entry["namespace"] = operation.tag[1:].split("}")[0] if operation.tag.startswith("{") else ""
        except ET.ParseError as e:
            problems.append("body is not XML: %s" % e)
        if action_op and body_op and action_op != body_op:
            problems.append("SOAPAction names %s, the body %s" % (action_op, body_op))
        entry["operation"] = body_op or action_op or ""
        fields = entry["fields"] or {}
        if entry["operation"] != "GetTokenSeed" and entry["fields"] is not None:
            with self.lock:
                seed, self.last_seed = self.last_seed, None
            if self.token_param is not None and seed is not None:
                expected = hashlib.md5((self.token_param + seed).encode("utf-8")).hexdigest()
                entry["token_ok"] = fields.get("token") == expected
            elif "token" in fields:
                entry["token_ok"] = False if seed is None else None

    def describe_velto(self, entry, headers, body):
        problems = entry["problems"]
        op = entry["operation"]
        raw_rest = urllib.parse.urlsplit(entry["path"]).path[len(VELTO_PREFIX):]
        entry["leading_slash"] = raw_rest.startswith("/")
        if entry["method"] != "POST":
            problems.append("not a POST")
        if headers.get("Content-Type", "") != "application/json; charset=utf-8":
            problems.append("Content-Type is not application/json; charset=utf-8")
        try:
            fields = json.loads(body.decode("utf-8"))
            entry["fields"] = fields
        except (ValueError, UnicodeDecodeError) as e:
            problems.append("body is not JSON: %s" % e)
            return
        if not isinstance(fields, dict):
            problems.append("body is not a JSON object")
            return
        if op != "getToken":
            with self.lock:
                entry["token_ok"] = fields.get("token") in self.velto_tokens
                if op == "releaseToken":
                    self.velto_tokens.discard(fields.get("token"))

    # -- normal replies ----------------------------------------------------

    def cloud_items(self, op, entry):
        d = self.data
        ok = [("result", "0")]
        if op == "GetTokenSeed":
            seed = secrets.token_hex(8)
            with self.lock:
                self.last_seed = seed
            return ok + [("seed", seed)]
        if op in ("PutStampRaw", "PutUserIDm", "PutHalvernInfo"):
            return ok
        if op == "GetHalvernDataUpdateTime":
            return ok + [("update_times", [("DataUpdateTime", [
                ("data_kind", k), ("count", 0), ("update_time", d["update_time"])]) for k in CLOUD_KINDS])]
        if op == "GetHalvernUser":
            return ok + [("users", [("HalvernUser", [
                ("id_code", u["id"]), ("name", u["name"]), ("group_code", u["group"]),
                ("idm", u["idm"])]) for u in d["users"]])]
        if op == "GetGroupMaster":
            return ok + [("groups", [("GroupMaster", [
                ("group_code", g["code"]), ("name", g["name"])]) for g in d["groups"]])]
        if op == "GetHalvernPanel":
            return ok + [("panels", [("HalvernPanel", [
                ("button_code", p["code"]), ("kubun", p["kubun"]), ("name", p["name"]),
                ("need_mastercard", "true" if p["need_mastercard"] else "false"),
                ("touch_caption", p["caption"])]) for p in d["panels"]])]
        if op == "GetHalvernChime":
            return ok + [("chimes", [("HalvernChime", [
                ("name", c["key"]), ("value", c["value"])]) for c in d["chimes"]])]
        if op == "GetHalvernShift":
            first, codes = self.shift_window()
            return ok + [("HalvernShifts", [("shifts", [("id_code", u["id"])] + [
                ("Shift", [("kinku_code", code),
                           ("date", (first + datetime.timedelta(days=i)).strftime("%Y%m%d"))])
                for i, code in enumerate(codes)]) for u in d["users"]])]
        if op == "GetKinkuMaster":
            return ok + [("kinkus", [("KinkuMaster", [
                ("kinku_code", k["code"]), ("name", k["name"]), ("name_s", k["name_s"]),
                ("holiday", "true" if k["holiday"] else "false")]) for k in d["kinkus"]])]
        if op == "GetHalvernShoukai":
            s = d["shoukai"]
            return ok + [
                ("title", [("string", t) for t in s["titles"]]),
                ("labels", [("string", t) for t in s["labels"]]),
            ] + [("HalvernShoukai", [("id_code", u["id"]), ("message", u["message"])]
                  + [("string", v) for v in u["values"]]) for u in s["users"]]
        if op == "GetHalvernAlert":
            return ok + [("alerts", [("HalvernAlert", [("id_code", a["id"])] + [
                ("Alert", [("alert_code", x["code"]), ("key", x["key"]), ("level", x["level"]),
                           ("type", x["type"]), ("message", x["message"])]) for x in a["alerts"]])
                for a in d["alerts"]])]
        if op == "GetHalvernBulletin":
            return ok + [("bulletin", [("string", t) for t in d["bulletin"]])]
        if op == "GetHalvernSetting":
            return ok + [("settings", [("HalvernSetting", [
                ("name", s["key"]), ("value", s["value"])]) for s in d["settings"]])]
        if op == "GetCommCycle":
            c = d["comm_cycle"]
            return ok + [(k, c[k]) for k in ("start_sec", "cycle_sec", "unserviced_start", "unserviced_end")]
        if op == "GetServiceName":
            return ok + [("service_name", d["service_name"])]
        if op == "GetFirmwareVersion":
            image = self.firmware()
            return ok + [("version", d["firmware"]["version"] + "-C"), ("size", len(image)),
                         ("hash", hashlib.md5(image).hexdigest())]
        if op == "GetFirmwareFile":
            return ok + [("firmware_data", base64.b64encode(self.firmware()).decode("ascii"))]
        return None

    def velto_members(self, op, entry, server):
        d = self.data
        vt = velto_time(d["update_time"])
        ok = {"result": 0}
        if op == "getToken":
            token = secrets.token_hex(16)
            with self.lock:
                self.velto_tokens.add(token)
            return dict(ok, token=token)
        if op in ("releaseToken", "putStamp", "putUserIDm", "putHalvernInfo"):
            return ok
        if op == "getHalvernDataUpdateTime":
            return dict(ok, update_times=[{"data_kind": k, "update_time": vt} for k in VELTO_KINDS])
        if op == "getHalvernUser":
            return dict(ok, users=[{"id_code": u["id"], "name": u["name"], "group_no": u["group"],
                                    "idm_no": u["idm"], "idm_update_time": u["idm_update_time"]}
                                   for u in d["users"]])
        if op == "getHalvernGroup":
            return dict(ok, groups=[{"no": g["code"], "name": g["name"]} for g in d["groups"]])
        if op == "getHalvernPanel":
            return dict(ok, panels=[{"cd": p["code"], "name": p["name"], "kubun": p["kubun"],
                                     "touch_caption": p["caption"],
                                     "need_mastercard": p["need_mastercard"]} for p in d["panels"]])
        if op == "getHalvernBulletin":
            return dict(ok, bulletins=list(d["bulletin"]))
        if op == "getHalvernUnyou":
            return dict(ok, unyous=[{"key": s["key"], "value": s["value"],
                                     "update_time": s.get("update_time", vt)}
                                    for s in d["settings"]])
        if op == "getHalvernChime":
            return dict(ok, chimes=[{"key": c["key"], "value": c["value"],
                                     "update_time": c.get("update_time", vt)}
                                    for c in d["chimes"]])
        if op == "getHalvernAlert":
            return dict(ok, datas=[{"id_code": a["id"], "alerts": [
                {"code": x["code"], "key": x["key"], "level": x["level"], "type": x["type"],
                 "message": x["message"]} for x in a["alerts"]]} for a in d["alerts"]])
        if op == "getHalvernCommCycle":
            c = d.get("velto_comm_cycle", d["comm_cycle"])
            return dict(ok, comm_mmss=c["start_sec"], comm_cycle=c["cycle_sec"])
        if op == "getServiceName":
            return dict(ok, service_name=d["service_name"])
        if op == "getHalvernFirmwareInfo":
            image = self.firmware()
            return dict(ok, version=d["firmware"]["version"] + "-V", size=len(image),
                        hash=hashlib.md5(image).hexdigest(),
                        url="%s://127.0.0.1:%d/files/firm.bin" % (server.scheme, server.server_address[1]))
        if op == "getHalvernShoukai":
            s = d["shoukai"]
            fields = entry["fields"] if isinstance(entry["fields"], dict) else {}
            user = next((u for u in s["users"] if str(u["id"]) == str(fields.get("id_code"))), None)
            return dict(ok, master={"titles": s["titles"], "labels": s["labels"]},
                        data={"values": user["values"] if user else [],
                              "message": user["message"] if user else ""})
        if op == "getHalvernShift":
            first, codes = self.shift_window()
            return dict(ok, shifts=codes)
        if op == "getMsKinkuThumbnail":
            return dict(ok, kinkus=[{"code": k["code"], "name": k["name"], "name_s": k["name_s"],
                                     "is_koukyuu": 1 if k["holiday"] else 0,
                                     "hyoujun_start": k["start"], "hyoujun_end": k["end"]}
                                    for k in d["kinkus"]])
        return None

    def shift_window(self):
        today = datetime.date.today()
        first = today - datetime.timedelta(days=(today.weekday() + 1) % 7)
        pattern = self.data["shift_pattern"]
        return first, [pattern[i % len(pattern)] for i in range(self.data["shift_days"])]

    def firmware(self):
        size = int(self.data["firmware"]["size"])
        return b"HXFW" + pattern_bytes(max(0, size - 4))


def xml_items(items):
    out = []
    for name, value in items:
        if isinstance(value, list):
            out.append("<%s>%s</%s>" % (name, xml_items(value), name))
        else:
            out.append("<%s>%s</%s>" % (name, escape(str(value)), name))
    return "".join(out)


def apply_overrides(content, reply):
    """"set" and "omit" of an accept reply, on items (SOAP) or a dict (JSON)."""
    sets = reply.get("set", {})
    omit = set(reply.get("omit", []))
    if isinstance(content, dict):
        content = dict(content)
        content.update(sets)
        for name in omit:
            content.pop(name, None)
        return content
    result = []
    done = set()
    for name, value in content:
        if name in omit:
            continue
        if name in sets:
            value = sets[name]
            done.add(name)
        result.append((name, value))
    for name, value in sets.items():
        if name not in done and name not in omit:
            result.append((name, value))
    return result


def adopt_scripted_seed(state, items):
    """A seed set by a script is the one the next token is checked against."""
    for name, value in items:
        if name == "seed":
            with state.lock:
                state.last_seed = str(value)


def soap_document(op, namespace, items):
    return ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="%s" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema"><soap:Body>'
            '<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse>'
            '</soap:Body></soap:Envelope>') % (
                SOAP_NS, op, escape(namespace or "urn:hx-fake", {'"': "&quot;"}), op, xml_items(items), op, op)


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HxFakeAttendance/1"
    # Head and body go out in separate writes; without this each reply would
    # wait for the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("attendance: %s %s\n" % (log_time(), fmt % args))

    def do_GET(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def handle_any(self):
        state = self.server.state
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.acknowledge_at_once()
        entry = state.describe(self.server.scheme, self.command, self.path, self.headers, body)
        if self.server.scheme == "https":
            entry["tls_version"] = self.connection.version()
        reply = state.take_reply(entry["operation"]) or {"action": "accept"}
        if (state.check_token and entry["token_ok"] is False
                and reply.get("action", "accept") == "accept"):
            reply = {"action": "reject",
                     "result": BAD_TOKEN_CLOUD if entry["service"] == "cloud" else BAD_TOKEN_VELTO}
        entry["reply"] = reply.get("action", "accept")
        state.log_request(entry)
        if reply.get("delay_ms"):
            time.sleep(reply["delay_ms"] / 1000.0)
        self.answer(entry, reply)
        self.acknowledge_at_once()

    def normal_body(self, entry, reply, action):
        state = self.server.state
        service, op = entry["service"], entry["operation"]
        if service == "file":
            name = urllib.parse.urlsplit(entry["path"]).path[len("/files/"):]
            if name == "firm.bin":
                return 200, "application/octet-stream", state.firmware()
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(entry["path"]).query)
            size = int(query.get("size", ["1024"])[0])
            return 200, "application/octet-stream", pattern_bytes(size)
        if service == "cloud":
            if action == "reject":
                items = [("result", str(reply.get("result", "-1")))]
            else:
                items = state.cloud_items(op, entry)
                if items is None:
                    return 500, "text/xml; charset=utf-8", b"unknown operation"
                items = apply_overrides(items, reply)
                if op == "GetTokenSeed":
                    adopt_scripted_seed(state, items)
            doc = soap_document(op, entry.get("namespace", ""), items)
            return 200, "text/xml; charset=utf-8", doc.encode("utf-8")
        if service == "velto":
            if action == "reject":
                members = {"result": reply.get("result", -1)}
            else:
                members = state.velto_members(op, entry, self.server)
                if members is None:
                    return 404, "application/json; charset=utf-8", b'{"result":-404}'
                members = apply_overrides(members, reply)
            return 200, "application/json; charset=utf-8", json.dumps(
                members, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
        return 404, "text/plain", b"not found"

    def answer(self, entry, reply):
        action = reply.get("action", "accept")
        cloud = entry["service"] == "cloud"
        if action == "silence":
            self.hold(reply.get("hold_ms", 600000))
            return
        if action == "status":
            status = int(reply.get("status", 500))
            body = reply.get("body")
            if body is None:
                body = ("<soap:Envelope xmlns:soap=\"%s\"><soap:Body><soap:Fault><faultcode>soap:Server"
                        "</faultcode><faultstring>fake failure</faultstring></soap:Fault></soap:Body>"
                        "</soap:Envelope>" % SOAP_NS) if cloud else '{"error":"fake failure"}'
            self.send_body(status, "text/xml; charset=utf-8" if cloud else "application/json; charset=utf-8",
                           body.encode("utf-8"))
            return
        if action == "malformed":
            body = reply.get("body")
            if body is None:
                body = "<soap:Envelope><soap:Body><result>0</res" if cloud else '{"result":0,"users":[{"id_code":'
            self.send_body(200, "text/xml; charset=utf-8" if cloud else "application/json; charset=utf-8",
                           body.encode("utf-8"))
            return
        if action == "raw":
            self.send_body(int(reply.get("status", 200)), reply.get("content_type", "text/plain"),
                           reply.get("body", "").encode("utf-8"))
            return
        if action == "oversized":
            self.send_oversized(int(reply.get("size", 64 << 20)), bool(reply.get("announce", True)),
                                "text/xml; charset=utf-8" if cloud else "application/json; charset=utf-8")
            return
        if "body" in reply:
            status = int(reply.get("status", 200))
            ctype = reply.get("content_type", "text/plain; charset=utf-8")
            body = reply["body"].encode("utf-8")
        else:
            status, ctype, body = self.normal_body(entry, reply, action)
        if action == "truncated":
            self.send_truncated(status, ctype, body, reply)
            return
        if action == "drop":
            self.send_head(status, ctype, len(body))
            after = int(reply.get("after_bytes", len(body) // 2))
            self.wfile.write(body[:after])
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        if action == "trickle":
            self.send_head(status, ctype, len(body))
            chunk = max(1, int(reply.get("chunk", 16)))
            interval = int(reply.get("interval_ms", 100)) / 1000.0
            stall = reply.get("stall_after")
            sent = 0
            try:
                while sent < len(body):
                    if stall is not None and sent >= int(stall):
                        self.hold(reply.get("hold_ms", 600000))
                        return
                    piece = body[sent:sent + chunk]
                    self.wfile.write(piece)
                    self.wfile.flush()
                    sent += len(piece)
                    if sent < len(body):
                        time.sleep(interval)
            except OSError:
                self.close_connection = True
            return
        self.send_body(status, ctype, body)

    # -- additions for the Cloud client's tests -----------------------------

    def setup(self):
        super().setup()
        self.acknowledge_at_once()

    def acknowledge_at_once(self):
        """Acknowledges the next request's head at once. A client that writes
        head and body separately (Qt does) would otherwise wait for the
        delayed acknowledgement (40 ms) before its body may go: a delay of
        this machine's loopback, not of the client or the service. Linux
        leaves the mode on its own (after a reply, for one), so it is set
        again after every read and every reply."""
        quickack = getattr(socket, "TCP_QUICKACK", None)
        if quickack is None:
            return
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, quickack, 1)
        except (OSError, AttributeError, ValueError):
            pass

    def send_truncated(self, status, ctype, body, reply):
        """A complete HTTP reply whose document stops half way."""
        after = int(reply.get("after_bytes", len(body) // 2))
        self.send_body(status, ctype, body[:max(0, min(after, len(body)))])

    def send_oversized(self, size, announce, ctype):
        """Filler of the given size, never held whole; stops when the client goes."""
        self.close_connection = True
        piece = b" " * 65536
        try:
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            if announce:
                self.send_header("Content-Length", str(size))
            self.send_header("Connection", "close")
            self.end_headers()
            sent = 0
            while sent < size:
                n = min(len(piece), size - sent)
                self.wfile.write(piece[:n])
                sent += n
                # About 500 Mbit/s, faster than any link of the terminal: a
                # peer on this host at memory speed outruns the client's event
                # loop, and the network layer then queues the whole reply
                # before the client has seen any of it.
                time.sleep(0.001)
            self.wfile.flush()
        except OSError:
            pass

    def send_head(self, status, ctype, length):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(length))
        self.end_headers()

    def send_body(self, status, ctype, body):
        try:
            self.send_head(status, ctype, len(body))
            self.wfile.write(body)
            self.wfile.flush()
        except OSError:
            self.close_connection = True

    def hold(self, hold_ms):
        """Says nothing until the client goes away (or the hold time ends)."""
        self.close_connection = True
        deadline = time.time() + hold_ms / 1000.0
        sock = self.connection
        while time.time() < deadline and not self.server.stopping.is_set():
            try:
                ready, _, _ = select.select([sock], [], [], 0.2)
                if ready and not sock.recv(4096):
                    return
            except (OSError, ValueError):
                return


class ServiceServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, state, scheme, context, verbose, stopping):
        self.state = state
        self.scheme = scheme
        self.context = context
        self.verbose = verbose
        self.stopping = stopping
        super().__init__(("127.0.0.1", port), ServiceHandler)

    def finish_request(self, request, client_address):
        if self.context is None:
            super().finish_request(request, client_address)
            return
        # The handshake runs in the connection's own thread, so a client that
        # refuses the certificate or never speaks holds up nobody else.
        request.settimeout(10)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            self.state.log_request({"service": "tls", "scheme": "https", "operation": "handshake",
                                    "problems": ["handshake failed: %s" % e], "reply": "none"})
            return
        tls.settimeout(None)
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def write_params(root, state, args, ports):
    scheme, port = ("https", ports["https"]) if "https" in ports else ("http", ports["http"])
    var = os.path.join(root, "HVX", "var")
    os.makedirs(var, exist_ok=True)
    base = "%s://127.0.0.1:%d" % (scheme, port)
    with open(os.path.join(var, "cloud.param"), "w", encoding="utf-8") as f:
        f.write("%s%s\n%s\n%s\n" % (base, CLOUD_PATH, args.client_key, args.token_param or ""))
    with open(os.path.join(var, "velto.param"), "w", encoding="utf-8") as f:
        f.write("%s%s\n%s\n" % (base, VELTO_PREFIX, args.client_key))


def main():
    parser = argparse.ArgumentParser(description="Fake attendance services (SOAP and JSON) on 127.0.0.1.")
    parser.add_argument("--state-dir", required=True, help="where the logs and ports.json go")
    parser.add_argument("--http-port", type=int, default=0, help="0: any free port; -1: no plain http")
    parser.add_argument("--https-port", type=int, default=0, help="0: any free port; -1: no https")
    parser.add_argument("--cert", help="server certificate (PEM); https needs it")
    parser.add_argument("--key", help="server private key (PEM)")
    parser.add_argument("--proxy-port", type=int, default=-1, help="0: any free port; -1 (default): no proxy")
    parser.add_argument("--proxy-auth", default="", help="user:password the proxy requires")
    parser.add_argument("--data", default=os.path.join(HERE, "master.json"))
    parser.add_argument("--script", help="script file (JSON)")
    parser.add_argument("--token-param", default="HxSimTokenParam",
                        help="the terminal's token parameter, for the token check")
    parser.add_argument("--client-key", default="HXSIM0001")
    parser.add_argument("--write-params", metavar="ROOT", help="write cloud.param and velto.param below ROOT")
    parser.add_argument("--control", action="store_true", help="read commands on standard input")
    parser.add_argument("--exit-on-eof", action="store_true", help="end when standard input closes")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    state = State(args)
    stopping = threading.Event()
    servers = {}
    if args.http_port >= 0:
        servers["http"] = ServiceServer(args.http_port, state, "http", None, args.verbose, stopping)
    if args.https_port >= 0 and args.cert and args.key:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)
        servers["https"] = ServiceServer(args.https_port, state, "https", context, args.verbose, stopping)
    if args.proxy_port >= 0:
        servers["proxy"] = ProxyServer(args.proxy_port, state, args.proxy_auth, args.verbose, stopping)
    ports = {name: s.server_address[1] for name, s in servers.items()}
    # The poll interval only bounds how long a stop waits for each server:
    # tests start and stop the services for almost every case.
    for s in servers.values():
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True).start()

    if args.write_params:
        write_params(args.write_params, state, args, ports)
    ports_file = os.path.join(args.state_dir, "ports.json")
    with open(ports_file + ".new", "w", encoding="utf-8") as f:
        json.dump(ports, f)
    os.replace(ports_file + ".new", ports_file)
    print(json.dumps(dict(ports, ready=True)), flush=True)

    def stop(*_):
        stopping.set()
        for s in servers.values():
            s.shutdown()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    if args.control or args.exit_on_eof:
        for line in sys.stdin:
            line = line.strip()
            if not line or not args.control:
                continue
            cmd = {}
            try:
                cmd = json.loads(line)
                state.command(cmd)
                print(json.dumps({"ack": cmd.get("id"), "ok": True}), flush=True)
            except (ValueError, KeyError, TypeError, AttributeError) as e:
                ack = cmd.get("id") if isinstance(cmd, dict) else None
                print(json.dumps({"ack": ack, "ok": False, "error": str(e)}), flush=True)
        if args.exit_on_eof:
            stop()
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
