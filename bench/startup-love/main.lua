-- PICTURE=... MUSIC=... love bench/startup-love: the yardstick of the sample game's menu in LÖVE
-- (bench/startup measures both). Shows the picture over the whole window and a line of text, frame
-- after frame, streams the music in a loop as the menu does (not with SILENT=1), and prints "First
-- frame presented." once the first frame is presented.
local picture, font
local told = false

function love.load()
    local path = assert(os.getenv("PICTURE"), "PICTURE names the menu's background picture")
    local file = assert(io.open(path, "rb"))
    local bytes = file:read("*a")
    file:close()
    picture = love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "Menu.png")))
    font = love.graphics.newFont(24)
    if love.audio then
        local music = assert(io.open(assert(os.getenv("MUSIC"), "MUSIC names the menu's music"), "rb"))
        local sound = music:read("*a")
        music:close()
        local source = love.audio.newSource(love.filesystem.newFileData(sound, "Theme.wav"), "stream")
        source:setLooping(true)
        source:play()
    end
end

function love.draw()
    love.graphics.draw(picture, 0, 0, 0, 1024 / picture:getWidth(), 768 / picture:getHeight())
    love.graphics.setFont(font)
    love.graphics.print("New game", 440, 360)
end

function love.run()
    love.load()
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        love.draw()
        love.graphics.present()
        if not told then
            told = true
            print("First frame presented.")
            io.stdout:flush()
        end
        love.timer.sleep(0.01)
    end
end
