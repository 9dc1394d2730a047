#!/usr/bin/env bash
# Starts a Firebird server on the loopback address for the database tests and creates
# the program's database user on it; "stop" ends the server this script started.
#
#   scripts/firebird-server.sh [start|stop]
#
# PDV_FB_SYSDBA_PASSWORD  SYSDBA password given at install (default "masterkey")
# PDV_DB_PASSWORD         password of the user VENDALUX (default: the program's default)
# PDV_FB_PIDFILE          where the server's process id is kept
#
# There is no service manager here, so the server binary runs directly in the
# background as root (through sudo when needed): it reads the package's security database
# and opens the tests' temporary folders.
set -euo pipefail

ACTION="${1:-start}"
CONF=/etc/firebird/3.0/firebird.conf
SERVER_BIN=/usr/sbin/firebird
PORT=3050
PIDFILE="${PDV_FB_PIDFILE:-/tmp/pdv-firebird.pid}"
LOGFILE="${PIDFILE%.pid}.log"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The server runs as root: a plain user may not signal it, so the check goes through sudo.
server_running() {
  [ -f "$PIDFILE" ] && $SUDO kill -0 "$(cat "$PIDFILE")" 2>/dev/null
}

port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null
}

stop_server() {
  if server_running; then
    local pid
    pid="$(cat "$PIDFILE")"
    $SUDO kill "$pid"
    for _ in $(seq 1 50); do
      $SUDO kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  fi
  $SUDO rm -f "$PIDFILE"
}

bind_to_loopback() {
  if grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=' "$CONF"; then
    grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*127\.0\.0\.1[[:space:]]*$' "$CONF" ||
      $SUDO sed -i -E 's/^[[:space:]]*RemoteBindAddress[[:space:]]*=.*/RemoteBindAddress = 127.0.0.1/' "$CONF"
  else
    echo "RemoteBindAddress = 127.0.0.1" | $SUDO tee -a "$CONF" >/dev/null
  fi
}

start_server() {
  [ -x "$SERVER_BIN" ] || { echo "Firebird server not installed; run scripts/install-deps.sh" >&2; exit 1; }
  bind_to_loopback
  if ! server_running; then
    if port_open; then
      # The package's own service may have been started by its installer: it runs as
      # another user, which cannot open the tests' folders, so it gives way to ours.
      [ -x /etc/init.d/firebird3.0 ] && $SUDO /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
      for _ in $(seq 1 50); do
        port_open || break
        sleep 0.2
      done
    fi
    if port_open; then
      echo "Port $PORT on 127.0.0.1 is taken by another process" >&2
      exit 1
    fi
    $SUDO sh -c "nohup '$SERVER_BIN' >'$LOGFILE' 2>&1 & echo \$! >'$PIDFILE'"
  fi
  for _ in $(seq 1 100); do
    port_open && return 0
    server_running || break
    sleep 0.2
  done
  echo "Firebird server did not start; see $LOGFILE" >&2
  exit 1
}

# Users live in the server's security database, which is reached through any database
# of the server: a throwaway one is created and dropped. The tests create their own
# database files, so the user may create databases. Passwords go through standard
# input, never the command line.
create_user() {
  local dir sysdba_password db_password
  sysdba_password="${PDV_FB_SYSDBA_PASSWORD:-masterkey}"
  db_password="${PDV_DB_PASSWORD:-k7rw2Qp#%}"
  dir="$(mktemp -d)"
  chmod 777 "$dir"
  local db="127.0.0.1:$dir/users.fdb"
  if ! isql-fb -q >"$dir/isql.log" 2>&1 <<SQL; then
SET TERM ^ ;
CREATE DATABASE '$db' USER 'SYSDBA' PASSWORD '${sysdba_password//\'/\'\'}'^
CREATE OR ALTER USER VENDALUX PASSWORD '${db_password//\'/\'\'}' USING PLUGIN Srp^
GRANT CREATE DATABASE TO USER VENDALUX^
COMMIT^
DROP DATABASE^
SQL
    grep -v -F -e "$sysdba_password" -e "$db_password" "$dir/isql.log" >&2 || true
    rm -rf "$dir"
    echo "Could not create the database user VENDALUX" >&2
    exit 1
  fi
  rm -rf "$dir"
}

case "$ACTION" in
  start)
    start_server
    create_user
    echo "Firebird server listening on 127.0.0.1:$PORT"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: $0 [start|stop]" >&2
    exit 2
    ;;
esac
