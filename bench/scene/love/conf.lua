-- The window of the quad scene: 1024 x 768, no vertical sync, nothing the scene does not use.
function love.conf(t)
    t.identity = "ostrin_love_scene"
    t.window.title = "love_scene"
    t.window.width = 1024
    t.window.height = 768
    t.window.vsync = 0
    t.window.msaa = 0
    t.window.depth = nil
    t.window.stencil = nil
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.touch = false
    t.modules.video = false
end
