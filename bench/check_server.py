#!/usr/bin/env python3
"""The benchmark's web server: PORTS listeners on 127.0.0.1 (free ports), each answering every
request with 200 after DELAY seconds, keeping connections open. Prints the ports on one line, then
serves until ended; on SIGTERM it prints how many requests it answered and the most at once."""
import asyncio
import signal
import sys

answered = 0
in_flight = 0
most = 0
RESPONSE = b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nContent-Type: text/html\r\n\r\n"


async def serve(reader, writer, delay):
    global answered, in_flight, most
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            if not head:
                break
            in_flight += 1
            most = max(most, in_flight)
            await asyncio.sleep(delay)
            writer.write(RESPONSE)
            await writer.drain()
            in_flight -= 1
            answered += 1
    except (asyncio.IncompleteReadError, ConnectionError):
        pass
    finally:
        writer.close()


async def main(ports, delay):
    servers = []
    for _ in range(ports):
        servers.append(await asyncio.start_server(lambda r, w: serve(r, w, delay), "127.0.0.1", 0))
    print(" ".join(str(s.sockets[0].getsockname()[1]) for s in servers), flush=True)
    stop = asyncio.Event()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
    await stop.wait()
    print("answered %d requests, at most %d at once" % (answered, most), file=sys.stderr, flush=True)


if __name__ == "__main__":
    asyncio.run(main(int(sys.argv[1]), float(sys.argv[2])))
