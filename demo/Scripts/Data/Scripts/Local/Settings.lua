-- Settings of this build of the sample game.
GILDED_EDITION = false
