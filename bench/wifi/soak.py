"""Soak of the Wi-Fi team server over loopback: hostile devices keep 1,000
connections open or opening (slow heads, oversized heads and bodies, garbage,
half-closed requests) while 4 well-behaved clients use every API route.
Prints how many well-behaved requests were answered, their latency and the
server's memory over time. Before it, a body flood: 16 connections at once
post bodies of empty objects ({"a":[{},{},...]}), the costliest JSON to
parse, to every route that reads a body, while the 4 clients work; prints
the server's peak memory growth and the clients' latency. Imported by
bench/wifi/run."""
import json
import os
import random
import resource
import selectors
import socket
import statistics
import threading
import time
import multiprocessing

HOSTILE_ADDRESSES = [f"127.0.0.{i}" for i in range(2, 6)]
GOOD_ADDRESS = "127.0.0.1"
ROUTES = ("info", "snapshot", "mutate", "salt")
KINDS = ("slow", "oversized-head", "oversized-body", "garbage", "half-closed")


def _hostile_connection(port, address, kind, selector, state):
    sock = socket.socket()
    sock.setblocking(False)
    sock.setsockopt(socket.IPPROTO_IP, getattr(socket, "IP_BIND_ADDRESS_NO_PORT", 24), 1)
    sock.bind((address, 0))
    try:
        sock.connect(("127.0.0.1", port))
    except BlockingIOError:
        pass
    except OSError:
        sock.close()
        return False
    selector.register(sock, selectors.EVENT_READ, {"kind": kind, "address": address, "sent": 0,
                                                   "next": time.monotonic() + 0.05})
    state["opened"] += 1
    return True


def _hostile_send(sock, data, kind):
    now = time.monotonic()
    try:
        if kind == "slow":
            sock.send(b"G")
            data["next"] = now + 2.0
        elif kind == "oversized-head":
            if data["sent"] < 70_000:
                data["sent"] += sock.send(b"X-Padding: " + b"a" * 4000 + b"\r\n")
            data["next"] = now + 0.2
        elif kind == "oversized-body":
            if data["sent"] == 0:
                data["sent"] += sock.send(b"POST /api/wifi/mutate HTTP/1.1\r\nContent-Length: 4194304\r\n\r\n")
            elif data["sent"] < 1_000_000:
                data["sent"] += sock.send(b"{" * 16384)
            data["next"] = now + 0.1
        elif kind == "garbage":
            sock.send(os.urandom(512))
            data["next"] = now + 0.5
        elif kind == "half-closed":
            if data["sent"] == 0:
                data["sent"] = sock.send(b"GET /api/wifi/snapshot HTTP/1.1\r\nAuthorization: Bearer ")
                sock.shutdown(socket.SHUT_WR)
            data["next"] = now + 10.0
    except (BlockingIOError, InterruptedError):
        data["next"] = now + 0.1
    except OSError:
        return False
    return True


def hostile_devices(port, connections, seconds, results):
    """Keeps `connections` hostile connections open, reopening each one the
    server closes after a short pause, for `seconds`."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, connections + 256)), hard))
    selector = selectors.DefaultSelector()
    state = {"opened": 0, "closed_by_server": 0}
    reopen = []
    for i in range(connections):
        _hostile_connection(port, HOSTILE_ADDRESSES[i % len(HOSTILE_ADDRESSES)], KINDS[i % len(KINDS)],
                            selector, state)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for key, _ in selector.select(timeout=0.05):
            try:
                data = key.fileobj.recv(65536)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                selector.unregister(key.fileobj)
                key.fileobj.close()
                state["closed_by_server"] += 1
                reopen.append((time.monotonic() + 0.5, key.data["address"], key.data["kind"]))
        now = time.monotonic()
        for key in list(selector.get_map().values()):
            if key.data["next"] <= now and not _hostile_send(key.fileobj, key.data, key.data["kind"]):
                selector.unregister(key.fileobj)
                key.fileobj.close()
                state["closed_by_server"] += 1
                reopen.append((now + 0.5, key.data["address"], key.data["kind"]))
        due = [entry for entry in reopen if entry[0] <= now]
        reopen = [entry for entry in reopen if entry[0] > now]
        for _, address, kind in due:
            if not _hostile_connection(port, address, kind, selector, state):
                reopen.append((now + 0.5, address, kind))
    for key in list(selector.get_map().values()):
        key.fileobj.close()
    results.update(state)


def _request(port, raw):
    started = time.perf_counter()
    with socket.socket() as sock:
        sock.settimeout(10)
        sock.bind((GOOD_ADDRESS, 0))
        sock.connect(("127.0.0.1", port))
        sock.sendall(raw)
        answer = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            answer += chunk
    return (time.perf_counter() - started) * 1000, answer


def _stored_version(answer):
    body = answer.split(b"\r\n\r\n", 1)[1]
    return json.loads(body)["record"]["version_enregistrement"]


def good_client(port, token, index, seconds, latencies, failures):
    auth = f"Authorization: Bearer {token}\r\n"
    end = time.monotonic() + seconds
    n = 0
    # A well-behaved device edits from the version the server gave it.
    versions = {}
    while time.monotonic() < end:
        n += 1
        record_id = f"p-{index}-{n % 50}"
        change = {"op_uuid": f"soak-{index}-{n}", "type": "upsert", "table": "pharmacie",
                  "record": {"id": record_id, "produit": "Paracétamol"}}
        if record_id in versions:
            change["base_version"] = versions[record_id]
        body = json.dumps(change).encode()
        requests = [
            b"GET /api/wifi/info HTTP/1.1\r\n\r\n",
            f"GET /api/wifi/snapshot HTTP/1.1\r\n{auth}\r\n".encode(),
            f"POST /api/wifi/mutate HTTP/1.1\r\n{auth}Content-Length: {len(body)}\r\n\r\n".encode() + body,
            b"GET /api/wifi/salt?identifiant=awa HTTP/1.1\r\n\r\n",
        ]
        route = ROUTES[n % len(requests)]
        try:
            elapsed, answer = _request(port, requests[n % len(requests)])
            if answer.startswith(b"HTTP/1.1 200 "):
                latencies.append((route, elapsed))
                if route == "mutate":
                    versions[record_id] = _stored_version(answer)
            else:
                failures.append(answer[:40])
        except OSError as error:
            failures.append(str(error))
        time.sleep(0.02)


FLOOD_ADDRESS = "127.0.0.6"
FLOOD_CONNECTIONS = 16


def _empty_objects(size):
    count = (size - 8) // 3
    return b'{"a":[{}' + b",{}" * count + b"]}"


def _flood_bodies(token):
    """(name, head, body): what each flooding connection sends in turn."""
    large = _empty_objects(4 * 1024 * 1024)
    change = _empty_objects(1024 * 1024 - 16)
    # The most values a change may hold and still be parsed: its parse takes
    # most of what the server lets parses take at once.
    admitted = b'{"a":[0' + b",0" * 200_000 + b"]}"
    auth = f"Authorization: Bearer {token}\r\n"

    def post(path, body, headers=""):
        return f"POST {path} HTTP/1.1\r\n{headers}Content-Length: {len(body)}\r\n\r\n".encode()

    return [
        ("sign-in, 4 MiB", post("/api/wifi/login", large), large),
        ("join, 4 MiB", post("/api/wifi/rejoindre", large), large),
        ("change without session, 4 MiB", post("/api/wifi/mutate", large), large),
        ("change, 1 MiB", post("/api/wifi/mutate", change, auth), change),
        ("change, 400 KB of values", post("/api/wifi/mutate", admitted, auth), admitted),
    ]


def _flood_connection(port, index, bodies, end, statuses):
    n = index
    while time.monotonic() < end:
        name, head, body = bodies[n % len(bodies)]
        n += 1
        try:
            with socket.socket() as sock:
                sock.settimeout(30)
                sock.bind((FLOOD_ADDRESS, 0))
                sock.connect(("127.0.0.1", port))
                try:
                    sock.sendall(head + body)
                except OSError:
                    pass  # refused before the body was read: the answer is already there
                answer = b""
                while len(answer) < 12:
                    chunk = sock.recv(4096)
                    if not chunk:
                        break
                    answer += chunk
            status = answer[9:12].decode() if answer.startswith(b"HTTP/1.1 ") else "none"
        except OSError:
            status = "reset"
        statuses.append((name, status))


def body_flood(port, tokens, flood_token, server_pid, owner_pull, seconds=30):
    print(f"Body flood: {FLOOD_CONNECTIONS} connections at once post bodies of empty objects, "
          f"and 4 well-behaved clients, {seconds} s")
    bodies = _flood_bodies(flood_token)
    # Clears the peak resident size the kernel keeps for the process.
    with open(f"/proc/{server_pid}/clear_refs", "w") as refs:
        refs.write("5")
    before = resident_kb(server_pid)
    end = time.monotonic() + seconds
    statuses, latencies, failures = [], [], []
    flood = [threading.Thread(target=_flood_connection, args=(port, i, bodies, end, statuses))
             for i in range(FLOOD_CONNECTIONS)]
    clients = [threading.Thread(target=good_client, args=(port, tokens[i], i, seconds, latencies, failures))
               for i in range(4)]
    for thread in flood + clients:
        thread.start()
    while time.monotonic() < end:
        owner_pull()
        time.sleep(2)
    for thread in flood + clients:
        thread.join()
    growth = (resident_kb(server_pid, "VmHWM") - before) / 1024
    counts = {}
    for name, status in statuses:
        counts.setdefault(name, {}).setdefault(status, 0)
        counts[name][status] += 1
    for name, by_status in counts.items():
        print(f"  {name}: " + ", ".join(f"{status} x{count}" for status, count in sorted(by_status.items())))
    ordered = sorted(elapsed for _, elapsed in latencies)
    print(f"  server memory: {before / 1024:.1f} MB before, peak growth {growth:.1f} MB, "
          f"{resident_kb(server_pid) / 1024:.1f} MB after")
    print(f"  well-behaved requests: {len(latencies) + len(failures):,}, answered 200: {len(latencies):,}, "
          f"failed: {len(failures)}{' ' + repr(failures[:3]) if failures else ''}")
    if ordered:
        print(f"  latency: p50 {statistics.median(ordered):.1f} ms, p99 {_percentile(ordered, 0.99):.1f} ms, "
              f"max {ordered[-1]:.1f} ms")
    return {"growth_mb": growth, "p99": _percentile(ordered, 0.99)}


def _percentile(ordered, fraction):
    return ordered[max(0, int(len(ordered) * fraction) - 1)] if ordered else float("nan")


def resident_kb(pid, field="VmRSS"):
    """Resident memory of the process now, or its peak since start or the last reset (VmHWM)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def resident_by_kind_kb(pid):
    """Resident memory by kind of mapping: the main heap; thread stacks (each
    right above its one-page guard); other anonymous memory (the threads'
    allocator arenas and large blocks); the program and its libraries."""
    kinds = {"main heap": 0, "thread stacks": 0, "arenas and large blocks": 0, "program and libraries": 0}
    name, after_guard, previous_guard_end = "", False, None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                start, end = (int(part, 16) for part in fields[0].split("-"))
                perms, name = fields[1], (fields[5] if len(fields) > 5 else "")
                after_guard = previous_guard_end == start
                previous_guard_end = end if perms == "---p" and not name and end - start == 4096 else None
            elif fields[0] == "Rss:":
                rss = int(fields[1])
                if name == "[heap]":
                    kinds["main heap"] += rss
                elif not name and after_guard:
                    kinds["thread stacks"] += rss
                elif not name:
                    kinds["arenas and large blocks"] += rss
                else:
                    kinds["program and libraries"] += rss
    return kinds


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def soak(port, tokens, server_pid, owner_pull, seconds=120, connections=1000):
    print(f"Soak: {connections} hostile connections from {len(HOSTILE_ADDRESSES)} devices "
          f"({', '.join(KINDS)}) and 4 well-behaved clients, {seconds} s")
    hostile_results = multiprocessing.Manager().dict()
    hostile = multiprocessing.Process(target=hostile_devices, args=(port, connections, seconds, hostile_results))
    hostile.start()
    time.sleep(2)
    latencies, failures = [], []
    clients = [threading.Thread(target=good_client, args=(port, tokens[i], i, seconds - 4, latencies, failures))
               for i in range(4)]
    for client in clients:
        client.start()
    memory = []
    kinds = [resident_by_kind_kb(server_pid)]
    started = time.monotonic()
    end = started + seconds - 4
    next_sample = 0
    while time.monotonic() < end:
        # The owner's page pulls the queued changes every 2 seconds.
        owner_pull()
        if time.monotonic() >= next_sample:
            memory.append((resident_kb(server_pid), thread_count(server_pid), time.monotonic() - started))
            next_sample = time.monotonic() + 5
        time.sleep(2)
    kinds.append(resident_by_kind_kb(server_pid))
    for client in clients:
        client.join()
    hostile.join()
    ordered = sorted(elapsed for _, elapsed in latencies)
    p99 = _percentile(ordered, 0.99)
    print(f"  well-behaved requests: {len(latencies) + len(failures):,}, answered 200: {len(latencies):,}, "
          f"failed: {len(failures)}{' ' + repr(failures[:3]) if failures else ''}")
    if ordered:
        print(f"  latency: p50 {statistics.median(ordered):.1f} ms, p99 {p99:.1f} ms, max {ordered[-1]:.1f} ms")
        for route in ROUTES:
            of_route = sorted(elapsed for name, elapsed in latencies if name == route)
            if of_route:
                print(f"    {route}: p50 {statistics.median(of_route):.1f} ms, "
                      f"p99 {_percentile(of_route, 0.99):.1f} ms ({len(of_route):,} requests)")
    print(f"  hostile connections opened: {hostile_results.get('opened', 0):,}, "
          f"closed by the server: {hostile_results.get('closed_by_server', 0):,}")
    rss = [kb for kb, _, _ in memory]
    half = len(rss) // 2
    print(f"  server memory (RSS): first {rss[0] / 1024:.1f} MB, max {max(rss) / 1024:.1f} MB, "
          f"last {rss[-1] / 1024:.1f} MB; mean of first half {statistics.mean(rss[:half] or rss) / 1024:.1f} MB, "
          f"second half {statistics.mean(rss[half:]) / 1024:.1f} MB; threads max {max(t for _, t, _ in memory)}")
    print("  over time (s: MB, threads): " +
          ", ".join(f"{at:.0f}: {kb / 1024:.1f}, {threads}" for kb, threads, at in memory))
    for moment, of_kind in zip(("at the start", "at the end"), kinds):
        print(f"  resident {moment}: " + ", ".join(f"{kind} {kb / 1024:.1f} MB" for kind, kb in of_kind.items()))
    return {"answered": len(latencies), "failed": len(failures), "p99": p99}
