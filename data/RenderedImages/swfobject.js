// The turntable player of the upload pages: embedSWF(player, element, width,
// height, version, install, variables, parameters, attributes) shows the
// page's turntable pictures ("temp_turn/000000.jpg" on) in the element and
// turns them as the pointer drags across. The pictures are counted from the
// page's numbered hidden inputs.
var swfobject = {
    embedSWF: function (player, id, width, height, version, install, vars, params, attrs) {
        function show() {
            var holder = document.getElementById(id);
            if (!holder) return;
            var count = 0, inputs = document.getElementsByTagName("input");
            for (var i = 0; i < inputs.length; ++i)
                if (inputs[i].type == "hidden" && /^[0-9]+$/.test(inputs[i].name)) ++count;
            if (count < 1) count = 1;
            var picture = document.createElement("img");
            picture.width = parseInt(width, 10);
            picture.height = parseInt(height, 10);
            picture.src = (vars && vars.preview) || "temp_turn/000000.jpg";
            picture.style.cursor = "ew-resize";
            holder.appendChild(picture);
            var frame = 0, startX = -1, startFrame = 0;
            function name(n) { var s = "00000" + n; return "temp_turn/" + s.substr(s.length - 6) + ".jpg"; }
            picture.onmousedown = function (e) { startX = e.clientX; startFrame = frame; return false; };
            document.onmouseup = function () { startX = -1; };
            document.onmousemove = function (e) {
                if (startX < 0) return;
                var n = (startFrame + Math.round((e.clientX - startX) / 8)) % count;
                if (n < 0) n += count;
                if (n != frame) { frame = n; picture.src = name(n); }
            };
        }
        if (document.readyState == "complete") show();
        else window.addEventListener("load", show);
    }
};
