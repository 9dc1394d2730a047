/* The system event log: events the shop audits later (password changes, deleted register
   rows, cancellations, authorisations). Rows are written in the transaction of the work
   they describe. TIPO is the event type in two digits ("04"). */
CREATE SEQUENCE LOG_SYS_IDGEN;

CREATE TABLE LOG_SYS (
  ID           INTEGER NOT NULL,
  DATA         TIMESTAMP,       /* the day, time of day zero */
  HORA         TIME,
  OBSERVACOES  VARCHAR(200),
  ACODUSUARIO  INTEGER,
  TIPO         VARCHAR(2),
  SESTACAO     INTEGER,
  ARQ_XML      BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_LOG_SYS PRIMARY KEY (ID)
);

CREATE INDEX IX_LOG_SYS_DATA ON LOG_SYS (DATA);

/* The rate table of the fiscal printer: the rate percentage of each programmed position
   ("01", "02"...). Maintained by the back-office program. */
CREATE TABLE ALIQUOTAS (
  ALIQUOTA    VARCHAR(2) NOT NULL,
  PERCENTUAL  NUMERIC(15,2),
  CONSTRAINT PK_ALIQUOTAS PRIMARY KEY (ALIQUOTA)
);
