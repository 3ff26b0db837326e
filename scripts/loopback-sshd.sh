# An sshd of its own on 127.0.0.1, for the test and the benchmark of the recipe that spreads a run over
# machines with GNU parallel --sshlogin. Sourced; needs bash.
#
# StartLoopbackSshd DIR   starts sshd on a free port of 127.0.0.1, with a host key, a client key and a
#                         configuration made in DIR (which the caller made and removes), for the
#                         current account. Sets LOOPBACK_SSH (an ssh command that reaches it, checking
#                         its host key), LOOPBACK_HOST (the name to log in to) and LOOPBACK_SSHD_PID.
#                         Returns 77 where no sshd can run here, 1 when it was started and refused us.
# StopLoopbackSshd        stops that sshd.

LOOPBACK_SSHD_PID=

FreeLoopbackPort() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

StartLoopbackSshd() {
  local dir=$1
  local sshd=/usr/sbin/sshd
  if [[ ! -x $sshd ]] || ! command -v ssh >/dev/null || ! command -v ssh-keygen >/dev/null; then
    echo "no sshd or ssh here (Debian's openssh-server)" >&2
    return 77
  fi
  local user shell
  user=$(id -un)
  shell=$(getent passwd "$user" | cut -d: -f7)
  if [[ -z $shell || $shell == */nologin || $shell == */false ]]; then
    echo "the account $user cannot log in (shell '$shell')" >&2
    return 77
  fi
  # sshd run by root keeps its unprivileged child in this empty folder, which the package's service
  # makes at boot; it is left in place, as another sshd may use it by now.
  if [[ $(id -u) -eq 0 && ! -d /run/sshd ]] && ! mkdir -p -m 0755 /run/sshd; then
    echo "cannot make /run/sshd" >&2
    return 77
  fi

  ssh-keygen -q -t ed25519 -N '' -C velmora-test-host -f "$dir/host_key"
  ssh-keygen -q -t ed25519 -N '' -C velmora-test-client -f "$dir/client_key"
  cp "$dir/client_key.pub" "$dir/authorized_keys"
  chmod 600 "$dir/authorized_keys"

  local attempt port
  for attempt in 1 2 3; do
    port=$(FreeLoopbackPort)
    cat >"$dir/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
UsePAM no
StrictModes no
X11Forwarding no
AllowTcpForwarding no
AllowAgentForwarding no
PermitTunnel no
MaxStartups 64
MaxSessions 64
LogLevel ERROR
CONFIG
    # A wrong configuration is this script's fault, not the machine's.
    "$sshd" -t -f "$dir/sshd_config" || return 1
    "$sshd" -D -e -f "$dir/sshd_config" 2>>"$dir/sshd.log" &
    LOOPBACK_SSHD_PID=$!
    echo "[127.0.0.1]:$port $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
    cat >"$dir/ssh_config" <<CONFIG
Host velmora-loopback
    HostName 127.0.0.1
    Port $port
    User $user
    IdentityFile $dir/client_key
    IdentitiesOnly yes
    UserKnownHostsFile $dir/known_hosts
    GlobalKnownHostsFile /dev/null
    StrictHostKeyChecking yes
    BatchMode yes
    ConnectTimeout 10
    ControlMaster no
    LogLevel ERROR
CONFIG
    LOOPBACK_SSH="ssh -F $dir/ssh_config"
    LOOPBACK_HOST=velmora-loopback
    local wait
    for wait in $(seq 50); do
      if ! kill -0 "$LOOPBACK_SSHD_PID" 2>/dev/null; then
        break  # it ended: most likely the port was taken meanwhile
      fi
      if $LOOPBACK_SSH "$LOOPBACK_HOST" true 2>>"$dir/ssh.log"; then
        return 0
      fi
      sleep 0.2
    done
    if kill -0 "$LOOPBACK_SSHD_PID" 2>/dev/null; then
      echo "sshd runs on port $port but refuses the test's key:" >&2
      cat "$dir/sshd.log" "$dir/ssh.log" >&2
      StopLoopbackSshd
      return 1
    fi
    wait "$LOOPBACK_SSHD_PID" 2>/dev/null || true
    LOOPBACK_SSHD_PID=
  done
  echo "sshd cannot run here:" >&2
  cat "$dir/sshd.log" >&2
  return 77
}

StopLoopbackSshd() {
  if [[ -n $LOOPBACK_SSHD_PID ]]; then
    kill "$LOOPBACK_SSHD_PID" 2>/dev/null || true
    wait "$LOOPBACK_SSHD_PID" 2>/dev/null || true
    LOOPBACK_SSHD_PID=
  fi
}
