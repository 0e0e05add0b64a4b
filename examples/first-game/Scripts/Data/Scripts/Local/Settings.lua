-- The engine runs this right after InitGame.lua; a game must have it, even empty.
-- true would choose the richer edition's save folder and window title.
GILDED_EDITION = false
