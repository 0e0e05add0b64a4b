-- love bench/love_quads N SIZE FRAMES: the scene of bench/QuadScene.h drawn by LÖVE from Lua,
-- one love.graphics.draw a sprite, FRAMES frames as fast as they go, then it quits and prints
-- its frames per second. The same quads, texels, movement and blending as bench_quads.
local count, size, frames = tonumber(arg[2]), tonumber(arg[3]), tonumber(arg[4])
if not (count and size and frames) or count <= 0 or size <= 0 or frames <= 0 then
    io.stderr:write("usage: love bench/love_quads N SIZE FRAMES\n")
    love.event.quit(2)
    return
end

local WIDTH, HEIGHT = 1024, 768

-- The scene's generator: seed * 1664525 + 1013904223 modulo 2^32 (exact in doubles).
local seed = 12345
local function nextUnit()
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return math.floor(seed / 256) / 16777216
end

local movers = {}
for i = 1, count do
    local m = {}
    m.x = nextUnit() * WIDTH
    m.y = nextUnit() * HEIGHT
    m.vx = nextUnit() * 4 - 2
    m.vy = nextUnit() * 4 - 2
    m.angle = nextUnit() * 6.283
    m.spin = nextUnit() * 0.1 - 0.05
    movers[i] = m
end

local image
local half = size / 2

local function step()
    for i = 1, count do
        local m = movers[i]
        m.x = m.x + m.vx
        m.y = m.y + m.vy
        if m.x < 0 or m.x > WIDTH then m.vx = -m.vx end
        if m.y < 0 or m.y > HEIGHT then m.vy = -m.vy end
        m.angle = m.angle + m.spin
    end
end

function love.load()
    local data = love.image.newImageData(size, size)
    for i = 0, size * size - 1 do
        local rgb = (i * 2654435761) % 16777216
        local r, g, b = math.floor(rgb / 65536), math.floor(rgb / 256) % 256, rgb % 256
        data:setPixel(i % size, math.floor(i / size), r / 255, g / 255, b / 255, 1)
    end
    image = love.graphics.newImage(data)
    image:setFilter("linear", "linear")
    love.graphics.setBlendMode("alpha")
end

-- The frames and nothing else: no sleeping between them as love.run's own loop does.
function love.run()
    love.load()
    local draw = love.graphics.draw
    local start = love.timer.getTime()
    local finished = false
    for frame = 1, frames do
        love.event.pump()
        step()
        love.graphics.origin()
        love.graphics.clear(0, 0, 0, 1)
        for i = 1, count do
            local m = movers[i]
            draw(image, m.x, m.y, m.angle, 1, 1, half, half)
        end
        -- The last frame is read back as it is presented: the clock stops once the rasterizer has
        -- finished every frame, as in the other two programs (glFinish, a read-back).
        if frame == frames then love.graphics.captureScreenshot(function() finished = true end) end
        love.graphics.present()
    end
    local seconds = love.timer.getTime() - start
    if not finished then
        io.stderr:write("love_quads: the last frame was not read back\n")
        return function() return 1 end
    end
    print(string.format("love_quads quads %d size %d frames %d fps %.1f", count, size, frames, frames / seconds))
    return function() return 0 end
end
