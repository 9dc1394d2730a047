/* The delivery platform's transaction id of a cancelled delivery, on the delivery and on the
   order it came from. */
ALTER TABLE ENTREGAS ADD ATIVMOB_TRANSACAO_CANC_ID VARCHAR(60);
ALTER TABLE PEDIDOS ADD ATIVMOB_TRANSACAO_CANC_ID VARCHAR(60);
