"""A TCP proxy in front of a test's PostgreSQL (with_postgres.Postgres), for a server whose database the test must
hold still: it can hold back what the database answers (the queries still reach it and run at once) and cut every
connection through it. `url` is the database as seen through it; `sent` counts the bytes the clients sent."""
import socket
import threading


class HoldingProxy:
    def __init__(self, pg):
        self.target = str(pg.dir / ".s.PGSQL.5432")
        self.listener = socket.create_server(("127.0.0.1", 0))
        port = self.listener.getsockname()[1]
        self.url = f"postgresql://{pg.user}@127.0.0.1:{port}/postgres?sslmode=disable&gssencmode=disable"
        self.flowing = threading.Event()
        self.flowing.set()
        self.lock = threading.Lock()
        self.sent = 0
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def hold(self):
        """From now on, what the database answers waits in the proxy."""
        self.flowing.clear()

    def release(self):
        self.flowing.set()

    def cut(self):
        """Closes every connection through the proxy; new ones may come."""
        with self.lock:
            cut, self.sockets = self.sockets, []
        for s in cut:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def close(self):
        self.listener.close()
        self.release()
        self.cut()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return  # closed
            upstream = socket.socket(socket.AF_UNIX)
            try:
                upstream.connect(self.target)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.sockets += [client, upstream]
            threading.Thread(target=self._pump, args=(client, upstream, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(upstream, client, False), daemon=True).start()

    def _pump(self, source, sink, to_database):
        try:
            while data := source.recv(65536):
                if to_database:
                    with self.lock:
                        self.sent += len(data)
                else:
                    self.flowing.wait()
                sink.sendall(data)
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass  # cut
