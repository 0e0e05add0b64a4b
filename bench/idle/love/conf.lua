-- A still menu as the sample game shows it: 1024 x 768, no vertical sync.
function love.conf(t)
    t.identity = "ostrin_love_idle"
    t.window.title = "love_idle"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.msaa = 0
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
