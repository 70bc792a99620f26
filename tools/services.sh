# Sourced by test.sh: starts the servers the tests need, records their pids and
# exports where the tests find them. stop_services stops them by pid.
SERVICE_PIDS=()
# The servers' databases and the tests' files live in memory where the machine
# has a tmpfs: the tests create and drop hundreds of databases, and every
# commit's flush to a disk would make them wait on it.
SERVICE_WORK=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
chmod 755 "$SERVICE_WORK"   # the firebird user must be able to enter it

stop_services() {
  local i p
  for (( i=${#SERVICE_PIDS[@]}-1; i>=0; i-- )); do
    p=${SERVICE_PIDS[i]}
    kill -TERM "$p" 2>/dev/null || continue
    for _ in $(seq 1 100); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
  done
  rm -rf "$SERVICE_WORK"
}

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
wait_port() {
  for _ in $(seq 1 200); do port_open "$1" && return 0; sleep 0.05; done
  echo "services: port $1 did not open" >&2
  return 1
}

start_firebird() {
  # shellcheck disable=SC1091
  . /etc/firebird/3.0/SYSDBA.password
  export FB_HOST=127.0.0.1 FB_PORT=3050 FB_USER=SYSDBA FB_PASSWORD=$ISC_PASSWORD
  if ! port_open 3050; then
    setpriv --reuid=firebird --regid=firebird --init-groups /usr/sbin/firebird > "$SERVICE_WORK/firebird.log" 2>&1 &
    SERVICE_PIDS+=($!)
    wait_port 3050
  fi
  # A folder the server may create databases in; tests make their own files here.
  mkdir -p "$SERVICE_WORK/fb" && chown firebird:firebird "$SERVICE_WORK/fb" && chmod 777 "$SERVICE_WORK/fb"
  export FB_WORKDIR=$SERVICE_WORK/fb
  export FB_DATABASE=$SERVICE_WORK/fb/test.fdb
  echo "CREATE DATABASE '127.0.0.1:$FB_DATABASE' USER 'SYSDBA' PASSWORD '$ISC_PASSWORD' DEFAULT CHARACTER SET WIN1250 COLLATION PXW_CSY;" \
    | isql-fb -q
  mkdir -p "$SERVICE_WORK/emb"
  export FB_EMBEDDED_DB=$SERVICE_WORK/emb/test.fdb
  echo "CREATE DATABASE '$FB_EMBEDDED_DB' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1250 COLLATION PXW_CSY;" | isql-fb -q
}

start_slapd() {
  local dir=$SERVICE_WORK/ldap
  mkdir -p "$dir/db"
  cat > "$dir/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include /etc/ldap/schema/nis.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile $dir/slapd.pid
database mdb
maxsize 104857600
suffix "dc=example,dc=test"
rootdn "cn=admin,dc=example,dc=test"
rootpw $(slappasswd -s secret)
directory $dir/db
index objectClass,uid,member eq
access to attrs=userPassword by self write by anonymous auth by * none
access to * by * read
CONF
  local port=3890
  while port_open $port; do port=$((port + 1)); done
  /usr/sbin/slapd -d 0 -f "$dir/slapd.conf" -h "ldap://127.0.0.1:$port/" > "$dir/slapd.log" 2>&1 &
  SERVICE_PIDS+=($!)
  wait_port $port
  export LDAP_URI=ldap://127.0.0.1:$port LDAP_BASE=dc=example,dc=test
  export LDAP_ADMIN_DN=cn=admin,dc=example,dc=test LDAP_ADMIN_PASSWORD=secret
}
