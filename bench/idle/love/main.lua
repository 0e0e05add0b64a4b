-- The sample game's menu picture and a line of text, drawn every frame by LÖVE's own loop
-- (love.run as it comes). The picture's path is IDLE_PICTURE.
local picture, font

function love.load()
    local file = assert(io.open(os.getenv("IDLE_PICTURE"), "rb"))
    local bytes = file:read("*a")
    file:close()
    picture = love.graphics.newImage(love.filesystem.newFileData(bytes, "Menu.png"))
    font = love.graphics.newFont(24)
end

function love.draw()
    love.graphics.draw(picture, 0, 0)
    love.graphics.setFont(font)
    love.graphics.print("Duskvane Thornquell", 380, 120)
end
