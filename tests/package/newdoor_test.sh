# glyphwall-newdoor on the files `cmake --install` lays out: a door folder
# with the themes, GWT.DAT, the programs linked and a wrapper that hands the
# door /N<node> and /D<drop file> in the folder; run again, it keeps every
# wall, log, link file and a sysop's own theme list; given a user, the folder
# is his and the installed files stay root's.
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$WORK/stage
DESTDIR=$stage cmake --install "$BUILD" >/dev/null
files=$(dirname "$(find "$stage" -type f -name glyphwal | head -1)")
newdoor=$(find "$stage" -type f -name glyphwall-newdoor)
[ -x "$files/glyphwal" ] && [ -x "$files/install" ] || fail "no programs in $files"
[ -x "$newdoor" ] || fail "glyphwall-newdoor was not installed"
export GLYPHWALL_FILES=$files

# A door folder with a quote and a blank in its name, which the wrapper must keep.
door="$WORK/bbs's doors/glyphwall"
"$newdoor" "$door" >"$WORK/out" || fail "newdoor failed: $(cat "$WORK/out")"
for f in GWT.DAT SEAFLOOR.ANS SEAFLOOR.POS BRICKWAL.ANS BRICKWAL.POS GLYPHWAL.ANS GLYPHWAL.POS \
         REDBONE.ANS REDBONE.POS; do
  cmp -s "$files/$f" "$door/$f" || fail "$f not copied"
done
for p in glyphwal install gwadmin; do
  [ "$(readlink "$door/$p")" = "$files/$p" ] || fail "$p is not a link to $files/$p"
done
[ -x "$door/glyphwall.sh" ] || fail "no wrapper"
[ -x "$door/envy.sh" ] || fail "no envy.sh"
for script in glyphwall.sh envy.sh; do
  sh -n "$door/$script" || fail "$script in a folder with a quote and a blank is no shell script"
done
grep -qF "exec '$(printf '%s' "$door" | sed "s/'/'\\\\''/g")/glyphwall.sh'" "$door/envy.sh" ||
  fail "envy.sh does not run this folder's wrapper: $(grep exec "$door/envy.sh")"
grep -qF "$door/glyphwall.sh NODE DROPFILE" "$WORK/out" || fail "newdoor does not say how the BBS runs it"
# In the door folder, as the README runs them: the three programs and the
# script that made the folder give one version, the build's.
version=$("$newdoor" --version)
version=${version##* }
for program in glyphwal install gwadmin; do
  said=$(cd "$door" && "./$program" --version 2>/dev/null) || fail "./$program --version failed"
  [ "$said" = "$program (Glyphwall) $version" ] || fail "./$program --version: '$said', glyphwall-newdoor: $version"
done

# The wrapper runs the door in its folder with the node and the drop file as
# two words of their own, and passes further options on. A stand-in door
# shows what it was given.
fake=$WORK/fake
mkdir -p "$fake"
cp "$files"/*.ANS "$files"/*.POS "$files"/GWT.DAT "$fake"/
printf '#!/bin/sh\npwd > "%s/cwd"\nfor a in "$@"; do echo "[$a]"; done > "%s/args"\n' "$fake" "$fake" > "$fake/glyphwal"
cp "$fake/glyphwal" "$fake/install"
cp "$fake/glyphwal" "$fake/gwadmin"
chmod +x "$fake/glyphwal" "$fake/install" "$fake/gwadmin"
GLYPHWALL_FILES=$fake "$newdoor" "$WORK/other" >/dev/null
(cd / && "$WORK/other/glyphwall.sh" 3 "/srv/bbs/Node 3/DOOR.SYS" /G2 /W1)
[ "$(cat "$fake/cwd")" = "$WORK/other" ] || fail "the door ran in $(cat "$fake/cwd")"
printf '[/N3]\n[/D/srv/bbs/Node 3/DOOR.SYS]\n[/G2]\n[/W1]\n' | cmp -s - "$fake/args" ||
  fail "the door got: $(cat "$fake/args")"
status=0
"$WORK/other/glyphwall.sh" 3 2>"$WORK/err" || status=$?
[ "$status" = 2 ] && grep -q usage "$WORK/err" || fail "a wrapper without a drop file: status $status"
# Envy's script: the node alone, run in Envy's folder, whose temp/<node>/
# holds the drop files; further words go to the door too.
envy="$WORK/envy bbs"
mkdir -p "$envy/temp/3"
(cd "$envy" && "$WORK/other/envy.sh" 3 /W1)
[ "$(cat "$fake/cwd")" = "$WORK/other" ] || fail "envy.sh: the door ran in $(cat "$fake/cwd")"
printf '[/N3]\n[/D%s/temp/3/]\n[/W1]\n' "$envy" | cmp -s - "$fake/args" || fail "envy.sh: the door got: $(cat "$fake/args")"
for node in "" x 3/../1 -1; do
  status=0
  (cd "$envy" && "$WORK/other/envy.sh" $node 2>"$WORK/err") || status=$?
  [ "$status" = 2 ] && grep -q usage "$WORK/err" || fail "envy.sh '$node': status $status"
done

# The help forms of the door and of install print the usage and make
# nothing: /? and /H are no door folders at the top of the file system.
for form in -h '-?' --help '/?' /H /h; do
  existed=no
  [ ! -e "$form" ] || existed=yes
  status=0
  (cd "$WORK" && "$newdoor" "$form") >"$WORK/out" 2>"$WORK/err" || status=$?
  made=no
  if [ "$existed" = no ] && [ -e "$form" ]; then made=yes; rm -rf -- "$form"; fi
  [ "$made" = no ] || fail "$form: made the folder $form"
  [ "$status" = 0 ] && grep -q "^usage: glyphwall-newdoor DIR" "$WORK/out" ||
    fail "$form: status $status, said: $(cat "$WORK/out" "$WORK/err")"
  [ ! -e "$WORK/$form" ] || fail "$form: made $WORK/$form"
done

# The sysop's files: walls, log, link files, his own theme list and art.
printf 'a wall\r\n' > "$door/Wall.0"
printf 'another wall\r\n' > "$door/Wall.3"
printf 'the log\r\n' > "$door/GLYPHWAL.LOG"
printf 'link 0\r\n' > "$door/LINKTO.BBS"
printf 'link 1\r\n' > "$door/LINKTO.1"
printf '0 CASTLE\r\n' > "$door/GWT.DAT"
printf 'my own art' > "$door/SEAFLOOR.ANS"
rm "$door/REDBONE.POS" "$door/install"
ln -sfn /bin/true "$door/glyphwal"  # a stale link
(cd "$door" && sha256sum Wall.0 Wall.3 GLYPHWAL.LOG LINKTO.BBS LINKTO.1 GWT.DAT SEAFLOOR.ANS) > "$WORK/sums"
"$newdoor" "$door" >/dev/null || fail "newdoor on an existing folder failed"
(cd "$door" && sha256sum -c --quiet "$WORK/sums") || fail "a sysop's file changed"
cmp -s "$files/REDBONE.POS" "$door/REDBONE.POS" || fail "a missing theme file is not copied again"
for p in glyphwal install gwadmin; do
  [ "$(readlink "$door/$p")" = "$files/$p" ] || fail "$p does not point at $files/$p again"
done

# Refusals, each before anything is made.
: > "$WORK/a-file"
"$newdoor" "$WORK/a-file" 2>"$WORK/err" && fail "a file taken as a door folder"
grep -q "not a folder" "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"
"$newdoor" "$WORK/new" no-such-user-gw15 2>"$WORK/err" && fail "an unknown user accepted"
[ ! -e "$WORK/new" ] || fail "a folder made for an unknown user"
# A folder that already holds other things (a slip: /srv for /srv/glyphwall)
# is not taken: nothing is written into it and nothing in it is given away.
mkdir "$WORK/srv"
printf 'not the door' > "$WORK/srv/notes"
"$newdoor" "$WORK/srv" 2>"$WORK/err" && fail "a folder of other files taken as a door folder"
grep -q "not a door folder" "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"
[ "$(ls "$WORK/srv")" = notes ] || fail "wrote into a folder of other files: $(ls "$WORK/srv")"
# A door folder made by hand before the package, with its link file alone, is one.
mkdir "$WORK/old"
printf 'link 0\r\n' > "$WORK/old/linkto.bbs"
"$newdoor" "$WORK/old" >/dev/null 2>"$WORK/err" || fail "a door folder with a link file refused: $(cat "$WORK/err")"
"$newdoor" "$files/inside" 2>/dev/null && fail "a door folder inside the installed files"
[ ! -e "$files/inside/glyphwall.sh" ] || fail "wrote into the installed files"
status=0
"$newdoor" 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "no folder given: status $status"
GLYPHWALL_FILES=$WORK/nothing "$newdoor" "$WORK/new" 2>"$WORK/err" && fail "made a folder without the programs"
grep -q "package installed" "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"

# Given the BBS's user, the folder and the files in it are his; the installed
# programs behind the links stay root's.
if [ "$(id -u)" = 0 ] && id -u nobody >/dev/null 2>&1; then
  chown -R root: "$files"
  chmod 755 "$WORK"  # mktemp made it private
  "$newdoor" "$door" nobody >/dev/null || fail "newdoor for nobody failed"
  for f in "$door" "$door/Wall.0" "$door/GLYPHWAL.LOG" "$door/LINKTO.1" "$door/GWT.DAT" "$door/glyphwall.sh"; do
    [ "$(stat -c %U "$f")" = nobody ] || fail "$f belongs to $(stat -c %U "$f")"
  done
  [ "$(stat -L -c %U "$door/glyphwal")" = root ] || fail "the installed door was given away"
  "$newdoor" "$WORK/srv" nobody 2>/dev/null && fail "a folder of other files given to the BBS's user"
  [ "$(stat -c %U "$WORK/srv/notes")" = root ] || fail "a file that is not the door's was given away"
  # A folder the user cannot reach (its parent is closed) is refused with the reason.
  mkdir -m 700 "$WORK/closed"
  "$newdoor" "$WORK/closed/door" nobody >/dev/null 2>"$WORK/err" && fail "a folder nobody cannot reach was taken"
  grep -q "nobody cannot reach it" "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"
  su -s /bin/sh nobody -c "touch '$(printf '%s' "$door" | sed "s/'/'\\\\''/g")/Wall.1'" ||
    fail "the BBS's user cannot write in the door folder"

  # The BBS's user (nobody) owns the door folder and plants links in it
  # towards a file of root's he cannot read (mode 0600), and the sysop runs
  # newdoor again as root: the file is not written, its mode and owner stay.
  mkdir -m 700 "$WORK/sysop"
  printf 'root:$y$secret:20000:0:99999:7:::\n' > "$WORK/sysop/shadow"
  chmod 600 "$WORK/sysop/shadow"
  sum=$(sha256sum < "$WORK/sysop/shadow")
  plant() { ln -s "$2" "$1" && chown -h nobody: "$1"; }
  untouched() {
    [ "$(sha256sum < "$WORK/sysop/shadow")" = "$sum" ] || fail "$1: root's file was written"
    [ "$(stat -c %a:%U "$WORK/sysop/shadow")" = 600:root ] ||
      fail "$1: root's file is now $(stat -c %a:%U "$WORK/sysop/shadow")"
    [ "$(ls -A "$WORK/sysop")" = shadow ] || fail "$1: files made among root's: $(ls -A "$WORK/sysop")"
  }
  plant "$door/glyphwall.sh.new" "$WORK/sysop/shadow"
  plant "$door/Wall.9" "$WORK/sysop/shadow"
  rm -f "$door/REDBONE.POS"
  plant "$door/REDBONE.POS" "$WORK/sysop/made-by-newdoor"
  rm -f "$door/BRICKWAL.ANS"
  "$newdoor" "$door" nobody >/dev/null || fail "newdoor among planted links failed"
  untouched "newdoor among planted links"
  [ -x "$door/glyphwall.sh" ] && [ ! -L "$door/glyphwall.sh" ] || fail "no wrapper of its own"
  grep -qF "exec ./glyphwal" "$door/glyphwall.sh" || fail "the wrapper is not the door's"
  cmp -s "$files/BRICKWAL.ANS" "$door/BRICKWAL.ANS" || fail "a missing theme file is not copied again"
  [ "$(stat -c %U "$door/BRICKWAL.ANS")" = nobody ] || fail "a copied theme file is not the BBS's user's"
  [ -z "$(find "$door" -maxdepth 1 -name '.*' ! -name . )" ] || fail "temporaries left: $(ls -A "$door")"
  # A folder of his where a program's link or a wrapper goes: refused with the
  # reason, before anything is copied, linked or made.
  for name in install glyphwall.sh; do
    rm -f "$door/$name" "$door/SEAFLOOR.POS"
    mkdir "$door/$name"
    chown nobody: "$door/$name"
    ls -lA "$door" > "$WORK/before"
    "$newdoor" "$door" nobody >/dev/null 2>"$WORK/err" && fail "a folder as $name was taken"
    grep -qF "$door/$name is a folder where the door's $name goes" "$WORK/err" || fail "$name: no reason given: $(cat "$WORK/err")"
    ls -lA "$door" | cmp -s "$WORK/before" - || fail "a folder as $name: the door folder changed: $(ls -lA "$door")"
    rmdir "$door/$name"
    "$newdoor" "$door" nobody >/dev/null || fail "newdoor after the folder $name was moved away failed"
  done
  # The door folder itself a link of his, to an empty folder of root's: it is
  # neither filled nor given to him.
  mkdir -m 700 "$WORK/sysop-empty"
  mkdir "$WORK/bbs"
  chown nobody: "$WORK/bbs"
  plant "$WORK/bbs/glyphwall" "$WORK/sysop-empty"
  "$newdoor" "$WORK/bbs/glyphwall" nobody >/dev/null 2>"$WORK/err" && fail "a door folder that is the BBS's user's link was taken"
  grep -qF "symbolic link that nobody owns" "$WORK/err" || fail "no reason given: $(cat "$WORK/err")"
  [ -z "$(ls -A "$WORK/sysop-empty")" ] && [ "$(stat -c %U "$WORK/sysop-empty")" = root ] ||
    fail "root's folder behind the link was taken: $(ls -A "$WORK/sysop-empty"), $(stat -c %U "$WORK/sysop-empty")"
  # The same link named so that its last part is followed (a trailing "/"
  # or "/."), or one of his links as a folder on the way: refused each time.
  plant "$WORK/bbs/mid" "$WORK/sysop-empty"
  for given in "$WORK/bbs/glyphwall/" "$WORK/bbs/glyphwall/." "$WORK/bbs/glyphwall//./" "$WORK/bbs/mid/bin" \
               "$WORK/bbs/mid/./bin/" "$WORK/bbs/mid/../bbs/door"; do
    "$newdoor" "$given" nobody >/dev/null 2>"$WORK/err" && fail "$given: a path through the BBS's user's link was taken"
    grep -qF "symbolic link that nobody owns" "$WORK/err" || fail "$given: no reason given: $(cat "$WORK/err")"
    [ -z "$(ls -A "$WORK/sysop-empty")" ] && [ "$(stat -c %U "$WORK/sysop-empty")" = root ] ||
      fail "$given: root's folder behind the link was taken: $(ls -A "$WORK/sysop-empty"), $(stat -c %U "$WORK/sysop-empty")"
  done
  [ ! -e "$WORK/bbs/door" ] || fail "a folder was made beside the link"
  # A link of root's on the way (the sysop's own) leads on as before.
  ln -s "$WORK/bbs" "$WORK/sysop-bbs"
  "$newdoor" "$WORK/sysop-bbs/door/" nobody >/dev/null 2>"$WORK/err" || fail "a path through root's own link: $(cat "$WORK/err")"
  [ "$(stat -c %U "$WORK/bbs/door")" = nobody ] && [ -x "$WORK/bbs/door/glyphwall.sh" ] ||
    fail "the door folder behind root's own link was not made for nobody"
else
  echo "newdoor_test: not root: the hand-over to the BBS's user and his planted links are not tried"
fi
echo "newdoor_test: ok"
