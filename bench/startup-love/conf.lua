-- The window of the sample game's menu: 1024 x 768, no vertical sync, the modules a picture, a text
-- and the menu's music need (SILENT=1 leaves the sound modules out).
function love.conf(t)
    t.identity = "ostrin_love_startup"
    t.window.title = "love_startup"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    local silent = os.getenv("SILENT") == "1"
    t.modules.audio = not silent
    t.modules.sound = not silent
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
