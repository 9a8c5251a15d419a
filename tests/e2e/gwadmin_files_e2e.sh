# gwadmin on real files that fail it: a log at the file-size limit after a
# removal is made (status 3 and its one line, not a kill that leaves the
# change unreported), a log that is there but cannot be read (a FIFO, a
# folder) when listing (the list still printed, one line saying why), and a
# theme's art that is no file to read when exporting (the page written at
# once with the lines on it, one line saying why).
source "$(dirname "$0")/lib.sh"

# A wall of ten records whose last line is "The newest line".
wall() {
  python3 -c 'import sys
rec = lambda s, t: s.encode().ljust(13)[:13] + t.encode().ljust(55)[:55] + bytes(12)
sys.stdout.buffer.write(bytes(80) * 9 + rec("Sysop", "The newest line"))' > "$1"
}

# The lines of standard error but the one of running as root (we may be).
said() { grep -v "^gwadmin: running as root: " "$1" || true; }

dir=$WORK/door
mkdir "$dir"
wall "$dir/Wall.0"
entry=$'12-22-2026 - 21:04:17 - Conversation 0 - EARLIER CALLER\r\nOld     - entry\r\n \r\n'
for _ in $(seq 130); do printf '%s' "$entry"; done > "$dir/GLYPHWAL.LOG"
log_sha=$(sha256sum < "$dir/GLYPHWAL.LOG")

# --- remove under a file-size limit the log is already past -----------------
status=0
(cd "$dir" && ulimit -f 4 && exec "$BUILD/gwadmin" remove 10 >"$WORK/remove.out" 2>"$WORK/remove.err") || status=$?
[ "$status" = 3 ] || fail "remove under ulimit -f 4: status $status, standard error: $(cat "$WORK/remove.err")"
[ "$(said "$WORK/remove.err" | wc -l)" = 1 ] && grep -qF "line 10 removed and kept in Wall.0.DEL, but its log entry failed" "$WORK/remove.err" \
  || fail "remove under ulimit -f 4: standard error: $(cat "$WORK/remove.err")"
grep -qF "The newest line" "$dir/Wall.0.DEL" || fail "the removed line is not kept in Wall.0.DEL"
! grep -qF "The newest line" "$dir/Wall.0" || fail "the line is still on the wall"
[ "$(sha256sum < "$dir/GLYPHWAL.LOG")" = "$log_sha" ] || fail "the log changed though its entry failed"

# --- list with a log that is there but no file to read ----------------------
wall "$dir/Wall.0"
rm "$dir/GLYPHWAL.LOG"
for kind in fifo folder; do
  if [ $kind = fifo ]; then mkfifo "$dir/GLYPHWAL.LOG"; else mkdir "$dir/GLYPHWAL.LOG"; fi
  status=0
  (cd "$dir" && timeout "$DEADLINE" "$BUILD/gwadmin" list >"$WORK/list.out" 2>"$WORK/list.err") || status=$?
  [ "$status" = 0 ] || fail "list with a $kind as the log: status $status: $(cat "$WORK/list.err")"
  grep -qF "The newest line" "$WORK/list.out" || fail "list with a $kind as the log printed no wall: $(cat "$WORK/list.out")"
  [ "$(said "$WORK/list.err" | wc -l)" = 1 ] && grep -qF "GLYPHWAL.LOG in $dir: " "$WORK/list.err" \
    && grep -qF "who wrote each line blank" "$WORK/list.err" \
    || fail "list with a $kind as the log: standard error: $(cat "$WORK/list.err")"
  rm -r "$dir/GLYPHWAL.LOG"
done

# --- export with a FIFO or a folder as the theme's art -----------------------
mkdir "$dir/web"
printf '6\r\n9\r\n22\r\n9\r\n71\r\n20\r\n9\r\n22\r\n11\r\n3\r\n' > "$dir/SEAFLOOR.POS"
for kind in fifo folder; do
  if [ $kind = fifo ]; then mkfifo "$dir/SEAFLOOR.ANS"; else mkdir "$dir/SEAFLOOR.ANS"; fi
  status=0
  (cd "$dir" && timeout "$DEADLINE" "$BUILD/gwadmin" export web >"$WORK/export.out" 2>"$WORK/export.err") || status=$?
  [ "$status" = 0 ] || fail "export with a $kind as the art: status $status: $(cat "$WORK/export.err")"
  grep -qF "The newest line" "$dir/web/Wall.0.html" || fail "export with a $kind as the art: no line on the page"
  [ "$(said "$WORK/export.err" | wc -l)" = 1 ] && grep -qF "SEAFLOOR.ANS in $dir: " "$WORK/export.err" \
    && grep -qF "the page shows the wall's lines without the theme's art" "$WORK/export.err" \
    || fail "export with a $kind as the art: standard error: $(cat "$WORK/export.err")"
  [ ! -e "$dir/GWT.DAT" ] || fail "export wrote a GWT.DAT"
  rm -r "$dir/SEAFLOOR.ANS" "$dir/web/Wall.0.html"
done
# --- standard output that takes nothing (/dev/full) --------------------------
# A removal is made whether or not its report could be printed: its status
# stays "done", and a lost list is a failure; both say why.
[ -w /dev/full ] || fail "no /dev/full to write to"
wall "$dir/Wall.0"
rm -f "$dir/Wall.0.DEL"
for run in "remove 10:0:; what it reports was done all the same" "list:1:" "restore:0:; what it reports was done all the same"; do
  command=${run%%:*} rest=${run#*:}
  want=${rest%%:*} tail=${rest#*:}
  status=0
  # shellcheck disable=SC2086
  (cd "$dir" && exec "$BUILD/gwadmin" $command >/dev/full 2>"$WORK/full.err") || status=$?
  [ "$status" = "$want" ] || fail "$command >/dev/full: status $status, standard error: $(cat "$WORK/full.err")"
  [ "$(said "$WORK/full.err")" = "gwadmin: cannot write to standard output: No space left on device$tail" ] \
    || fail "$command >/dev/full: standard error: $(cat "$WORK/full.err")"
  if [ "$command" = "remove 10" ]; then
    ! grep -qF "The newest line" "$dir/Wall.0" || fail "remove >/dev/full: the line is still on the wall"
  fi
done
grep -qF "The newest line" "$dir/Wall.0" || fail "restore >/dev/full: the line is not back"

echo "gwadmin_files_e2e: ok"
