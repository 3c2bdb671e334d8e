// Element picking on the page shown, run in the program's own script world:
// the page's scripts share the document with it but see neither its
// variables nor its channel to the program.
//
// It reports the element under the mouse (with the offsets the program
// needs to place the outline), context-menu requests and the mouse leaving
// the page; it draws the outline where the program says; and it answers
// lumettaPicking.snapshot() with the values of the element last under the
// mouse. Only events the user caused are reported. Nothing read from the
// page is ever run: values travel to the program as data.
var lumettaPicking = (function () {
    'use strict';

    var MAX_PARENTS = 256;
    var MAX_DESCENDANTS = 100000;

    var current = null;  // the element under the mouse
    var reported = null; // the element whose offsets were last sent
    var cancelMenus = false;
    var overlay = null;
    var bridge = null;

    function number(value) {
        return typeof value === 'number' && isFinite(value) ? value : 0;
    }

    function text(value) {
        return typeof value === 'string' ? value : '';
    }

    function isElement(node) {
        return node !== null && typeof node === 'object' && node.nodeType === 1;
    }

    function offsetsOf(element) {
        var parents = [];
        for (var parent = element.offsetParent; isElement(parent) && parents.length < MAX_PARENTS;
             parent = parent.offsetParent) {
            parents.push([number(parent.offsetLeft), number(parent.offsetTop)]);
        }
        var body = document.body;
        return {
            offsetLeft: number(element.offsetLeft),
            offsetTop: number(element.offsetTop),
            offsetWidth: number(element.offsetWidth),
            offsetHeight: number(element.offsetHeight),
            parents: parents,
            bodyOffsetLeft: body ? number(body.offsetLeft) : 0,
            bodyOffsetTop: body ? number(body.offsetTop) : 0
        };
    }

    // Inline declarations marked important win over the page's style sheets.
    function setStyle(element, declarations) {
        for (var name in declarations) {
            element.style.setProperty(name, declarations[name], 'important');
        }
    }

    var BOX = {
        'position': 'absolute', 'display': 'block', 'margin': '0', 'padding': '0',
        'border': '0', 'background': 'transparent', 'pointer-events': 'none',
        'box-sizing': 'border-box', 'min-width': '0', 'min-height': '0',
        'max-width': 'none', 'max-height': 'none', 'transform': 'none', 'opacity': '1'
    };

    function makeBox(tag, extra) {
        var element = document.createElement(tag);
        setStyle(element, BOX);
        setStyle(element, extra);
        return element;
    }

    // The outline: a dotted frame in rgb(255,153,153) and six 5 x 5 handles,
    // combined with the page by difference, so that it shows on any colour.
    function buildOverlay() {
        var box = makeBox('lumetta-outline', {
            'z-index': '2147483647', 'mix-blend-mode': 'difference', 'overflow': 'visible'
        });
        box.appendChild(makeBox('lumetta-frame', {
            'left': '0', 'top': '0', 'width': '100%', 'height': '100%',
            'border': '1px dotted rgb(255,153,153)'
        }));
        var places = [['0%', '0%'], ['50%', '0%'], ['100%', '0%'],
                      ['0%', '100%'], ['50%', '100%'], ['100%', '100%']];
        for (var i = 0; i < places.length; ++i) {
            box.appendChild(makeBox('lumetta-handle', {
                'left': 'calc(' + places[i][0] + ' - 2px)',
                'top': 'calc(' + places[i][1] + ' - 2px)',
                'width': '5px', 'height': '5px', 'background': 'rgb(255,153,153)'
            }));
        }
        return box;
    }

    function hideOutline() {
        if (overlay && overlay.parentNode) {
            overlay.parentNode.removeChild(overlay);
        }
    }

    // `box`: left, top, width, height of the highlight rectangle in the
    // body's coordinates, which are the document's.
    function showOutline(box) {
        var host = document.documentElement;
        if (!host || !box) {
            return;
        }
        if (!overlay) {
            overlay = buildOverlay();
        }
        if (overlay.parentNode !== host) {
            host.appendChild(overlay);
        }
        // Where the overlay's containing block starts, in document
        // coordinates (the page may position its root).
        setStyle(overlay, {'left': '0px', 'top': '0px', 'width': '0px', 'height': '0px'});
        var origin = overlay.getBoundingClientRect();
        var originLeft = origin.left + window.scrollX;
        var originTop = origin.top + window.scrollY;
        setStyle(overlay, {
            'left': (number(box.left) + 2 - originLeft) + 'px',
            'top': (number(box.top) + 2 - originTop) + 'px',
            'width': Math.max(0, number(box.width) - 4) + 'px',
            'height': Math.max(0, number(box.height) - 4) + 'px'
        });
    }

    function nodeOf(element) {
        var rel = element.getAttribute ? element.getAttribute('rel') : null;
        return {
            tag: text(element.tagName).toLowerCase(),
            href: text(element.href),
            src: text(element.src),
            rel: text(rel)
        };
    }

    function snapshot() {
        // Before the mouse has moved the body is the current element.
        var element = current || document.body;
        if (!isElement(element) || !element.isConnected) {
            return null;
        }
        // The outline is the program's, not the page's: it stays out of
        // what is read.
        var outlineShown = overlay && overlay.parentNode;
        hideOutline();
        var descendants = [];
        var all = element.getElementsByTagName('*');
        for (var i = 0; i < all.length && i < MAX_DESCENDANTS; ++i) {
            descendants.push(nodeOf(all[i]));
        }
        var result = {
            self: nodeOf(element),
            outerHtml: text(element.outerHTML),
            innerHtml: text(element.innerHTML),
            innerText: typeof element.innerText === 'string' ? element.innerText
                                                             : text(element.textContent),
            descendants: descendants,
            offsetLeft: number(element.offsetLeft),
            offsetTop: number(element.offsetTop),
            offsetWidth: number(element.offsetWidth),
            offsetHeight: number(element.offsetHeight)
        };
        if (outlineShown) {
            document.documentElement.appendChild(overlay);
        }
        return result;
    }

    function listen() {
        document.addEventListener('mousemove', function (event) {
            var target = event.target;
            if (!event.isTrusted || !isElement(target)) {
                return;
            }
            current = target;
            if (target === reported) {
                return;
            }
            reported = target;
            bridge.mouseMove(offsetsOf(target));
        }, true);
        document.addEventListener('contextmenu', function (event) {
            if (!event.isTrusted) {
                return;
            }
            if (cancelMenus) {
                event.preventDefault();
            }
            bridge.contextMenu();
        }, true);
        document.addEventListener('mouseout', function (event) {
            if (event.isTrusted && event.relatedTarget === null) {
                bridge.mouseOut();
            }
        }, true);
    }

    if (typeof qt === 'object' && qt && qt.webChannelTransport) {
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.lumettaPicking;
            if (!bridge) {
                return;
            }
            cancelMenus = !!bridge.contextMenuCancelled;
            bridge.contextMenuCancelledChanged.connect(function (cancelled) {
                cancelMenus = !!cancelled;
            });
            bridge.outlineShown.connect(showOutline);
            bridge.outlineHidden.connect(function () {
                reported = null;
                hideOutline();
            });
            listen();
        });
    }

    return {snapshot: snapshot};
})();
