-- The window of the sample game's menu: 1024 x 768, no vertical sync, only the modules a picture
-- and a text need.
function love.conf(t)
    t.identity = "ostrin_love_startup"
    t.window.title = "love_startup"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
