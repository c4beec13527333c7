#!/bin/sh
# The Edit and Arrange menus of a locked patcher window in vek under real
# X input (xdotool): a patcher opened from its file is locked, and there
# every item of the two menus is either disabled (drawn grey) or does what
# it says. Find is disabled while locked and enabled once Ctrl+E unlocks;
# Arrange > Show Fonts opens the Fonts panel and Arrange > Inspector an
# inspector. Screenshots of the menus are left in the work folder.
#   sh lockedmenus.sh VEK WORK
. "$VEK_TEST_SUPPORT/realinput.sh"
here=$(dirname "$0")
cp "$here/find.vekpat" menus.vekpat
"$VEK" "$WORK/menus.vekpat" > out.txt 2>&1 &
pid=$!
w=$(win menus)
[ -n "$w" ] || { fail "the patcher's window"; finish; }
sleep 1
xdotool windowactivate --sync "$w" 2> /dev/null
# Opens a menu of the window's menu bar (x of its title) and screenshots it
# as NAME.png once it shows.
menu() {
    menu_at "$w" "$1" 11
    import -window root "$WORK/$2.png"
}
# Whether the label of the item at window-relative x y (rows of 21 pixels
# below the menu bar) is drawn dark (enabled) rather than grey (disabled),
# in the screenshot NAME.png.
enabled() {
    d=$(convert "$WORK/$1.png" -crop "40x10+$((X + $2))+$((Y + $3 - 5))" -colorspace gray \
        -format "%[fx:int(255*minima)]" info:)
    [ "$d" -lt 80 ]
}
closemenu() { key Escape; sleep 0.3; }
# Chooses the item of the open menu at window-relative x y (the item takes
# a click once hovered).
choose() {
    xdotool mousemove "$((X + $1))" "$((Y + $2))"
    sleep 0.3
    xdotool click 1
    sleep 0.5
}

menu 74 edit-locked
for row in "Undo 36" "Redo 57" "Cut 87" "Copy 108" "Copy_Compressed 129" "Copy_Attributes 150" "Paste 171" \
    "Delete 192" "Duplicate 213" "Select_All 234" "Find 265"; do
    set -- $row
    check "Edit > $1 is disabled in the locked window" "! enabled edit-locked 70 $2"
done
check "Edit > Edit (the lock) is enabled" "enabled edit-locked 70 296"
closemenu

menu 196 arrange-locked
check "Arrange > Snap to Grid is enabled" "enabled arrange-locked 178 36"
for row in "Bring_to_Front 66" "Send_to_Back 87" "Fit_Width_to_Text 108" "Hide_on_Lock 139" "Show_on_Lock 160"; do
    set -- $row
    check "Arrange > $1 is disabled" "! enabled arrange-locked 178 $2"
done
check "Arrange > Inspector is enabled" "enabled arrange-locked 178 191"
check "Arrange > Show Fonts is enabled" "enabled arrange-locked 178 212"
choose 200 191
inspector=$(win "inspector")
check "Arrange > Inspector opens an inspector" '[ -n "$inspector" ]'

# Edit > Edit unlocks: Find is enabled; chosen again it locks
menu 74 edit-toggle
choose 90 296
menu 74 edit-unlocked
check "Edit > Find is enabled once unlocked" "enabled edit-unlocked 70 265"
choose 90 296
menu 74 edit-relocked
check "Edit > Find is disabled once locked again" "! enabled edit-relocked 70 265"
closemenu

menu 196 arrange-relocked
check "Arrange > Show Fonts is enabled once locked again" "enabled arrange-relocked 178 212"
choose 200 212
fonts=$(win "^Fonts$")
check "Arrange > Show Fonts opens the Fonts panel" '[ -n "$fonts" ]'
kill -9 "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
finish
