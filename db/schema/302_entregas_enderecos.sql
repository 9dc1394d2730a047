/* Delivery addresses of the sales (one row per distinct address, shared by every sale that
   delivers there) and the delivery platform's transaction id an order may already carry. */
CREATE SEQUENCE GEN_ENDERECOS_ID;

CREATE TABLE ENDERECOS (
  ID                 INTEGER NOT NULL,
  COD_PAIS           VARCHAR(4),
  ACEP               VARCHAR(9),
  AENDERECO          VARCHAR(60),
  ACIDADE            VARCHAR(60),
  ABAIRRO            VARCHAR(60),
  NNUMERO            INTEGER,
  COD_MUNICIPIO      VARCHAR(7),
  AUF                CHAR(2),
  APONTO_REFERENCIA  VARCHAR(100),
  CONSTRAINT PK_ENDERECOS PRIMARY KEY (ID)
);
CREATE INDEX IX_ENDERECOS_LOGRADOURO ON ENDERECOS (AENDERECO, NNUMERO);

ALTER TABLE PEDIDOS ADD ATIVMOB_TRANSACAO_ID VARCHAR(60);
