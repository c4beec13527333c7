// Sends one message once started; the box is typed into the patcher.
const vek = require('veknode-api');
vek.outlet('hello', 'from', 'node');
